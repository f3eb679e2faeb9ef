#pragma once
// The shared drawn widgets: hover help (CTooltip, ButtonHoverProc), the chart palette, the
// progress bar, the legend, the needle meter in both forms, the two-band meter and the
// locked picture of widgets that workers draw.
#include "widgets/ButtonHoverProc.h"
#include "widgets/ButtonImages.h"
#include "widgets/CLegend.h"
#include "widgets/CMeterChart.h"
#include "widgets/CMultiMeterChart.h"
#include "widgets/CProgressBar.h"
#include "widgets/CTooltip.h"
#include "widgets/GdiPlusText.h"
#include "widgets/LockedImage.h"
#include "widgets/MeterGeometry.h"
#include "widgets/MultiMeterGeometry.h"
#include "widgets/Palette.h"
