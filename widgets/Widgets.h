#pragma once
// The shared drawn widgets: hover help (CTooltip, ButtonHoverProc), the chart palette, the
// progress bar, the legend and the needle meter in both forms.
#include "widgets/ButtonHoverProc.h"
#include "widgets/CLegend.h"
#include "widgets/CMeterChart.h"
#include "widgets/CProgressBar.h"
#include "widgets/CTooltip.h"
#include "widgets/GdiPlusText.h"
#include "widgets/MeterGeometry.h"
#include "widgets/Palette.h"
