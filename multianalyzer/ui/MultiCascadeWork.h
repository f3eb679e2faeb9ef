#pragma once
// The work Start gives Nimbrel's worker: one multi-cascade run on the texts Start took.
#include "detection/FrameSource.h"
#include "multianalyzer/core/MultiCascadeRun.h"
#include "multianalyzer/ui/CNimbrelDlg.h"

namespace nimbrel {

// A run that reads the window's live settings and writes its statistics and strip charts,
// which outlive every run, and hands frames, overlay lines and notices to the window without
// waiting for it. Its frame-by-frame wait is the worker's, which Stop cuts short and a frame
// advance wakes.
CNimbrelDlg::RunWork multiCascadeWork(CNimbrelDlg& window, detection::FrameSourceFactory openSource,
                                      RecorderFactory openRecorder);

} // namespace nimbrel
