// Linked into every benchmark: what a benchmark needs from its environment is set
// here when the caller did not set it, so each runs as it stands, as any user and
// without a display. Windows are drawn offscreen unless QT_QPA_PLATFORM says
// otherwise (the figures are of our drawing, not of an X server's). Set before main,
// ahead of any application object.
#include <cstdlib>

namespace {

const bool g_environmentSet = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

}  // namespace
