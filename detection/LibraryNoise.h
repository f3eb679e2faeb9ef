#pragma once
// OpenCV and FFmpeg write warnings to the console for things the detecting programs handle
// and report themselves (a source that does not open, a code a container refuses). One call
// at the start of each detecting program quiets them.

namespace detection {

// Silences OpenCV's log and FFmpeg's own messages. What the environment asks for
// (OPENCV_LOG_LEVEL, OPENCV_FFMPEG_LOGLEVEL, OPENCV_FFMPEG_DEBUG) is left as it is, so the
// messages can be had back for debugging. Call it before the first capture or writer.
void silenceLibraryNoise();

} // namespace detection
