#pragma once
// The shared drawn widgets: hover help (CTooltip, ButtonHoverProc), the chart palette, the
// progress bar, the legend, the needle meter in both forms, the two-band meter and the
// hand-over of workers' pictures and the strip charts' scroll.
#include "widgets/ButtonHoverProc.h"
#include "widgets/ButtonImages.h"
#include "widgets/CLegend.h"
#include "widgets/CMeterChart.h"
#include "widgets/CMultiMeterChart.h"
#include "widgets/CProgressBar.h"
#include "widgets/CTooltip.h"
#include "widgets/GdiPlusText.h"
#include "widgets/ImageScroll.h"
#include "widgets/PictureHandOver.h"
#include "widgets/MeterGeometry.h"
#include "widgets/MultiMeterGeometry.h"
#include "widgets/Palette.h"
