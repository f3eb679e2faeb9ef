#pragma once
// The launcher's pictures (the thirteen icons and the splash logo) live in a Qt resource of a
// static library: they are registered before the first use.
namespace launcher {

void registerArtwork();

} // namespace launcher
