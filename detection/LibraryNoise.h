#pragma once
// OpenCV and FFmpeg write warnings to the console for things the detecting programs handle
// and report themselves (a source that does not open, a code a container refuses). Every
// capture and every recording the programs open goes through detection, which quiets them
// before its first open: no program needs to remember it.

namespace detection {

// Silences OpenCV's log and FFmpeg's own messages, once per process; later calls do nothing.
// What the environment asks for (OPENCV_LOG_LEVEL, OPENCV_FFMPEG_LOGLEVEL,
// OPENCV_FFMPEG_DEBUG) is left as it is, so the messages can be had back for debugging.
// Called before every capture and writer that detection opens.
void silenceLibraryNoise();

} // namespace detection
