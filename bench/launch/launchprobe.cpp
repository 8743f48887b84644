// Times launch -> picture on screen: starts a program in its own process group
// and watches the X screen, woken by damage events, until the program's largest
// new top-level window shows what is asked for and stays so.
//   launchprobe [--at X Y R G B] [--still MS] [--timeout MS] [--shot FILE] -- PROGRAM [ARGS...]
// --at: a flat patch of that colour at X,Y, inside the program's largest window.
// Without --at: that window is drawn, i.e. its client area is not one flat fill
// (what the server shows in a window nobody painted yet), or is one flat fill
// of another colour than the window showed when it appeared (the program
// painted its own background).
// Either must hold, unchanged, for --still ms (300 by default). Prints the
// milliseconds from the start to the first moment of that unchanged run and
// the processor milliseconds the program's process group had spent by then
// (a loaded machine stretches the first, hardly the second), and,
// with --shot, writes the screen at the moment it fires (or gives up) as a PPM
// picture.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int kPatch = 8;
const int kTolerance = 12;
// Smaller windows are splash screens, tool windows or not yet laid out.
const int kMinWidth = 320;
const int kMinHeight = 240;
// Pixels that must differ from the window's first one before it counts as drawn:
// a caret or a one-pixel border is not yet a drawn window.
const long kDrawnPixels = 200;

struct Options
{
    bool patch = false;
    int x = 0, y = 0;
    int rgb[3] = {0, 0, 0};
    long stillMs = 300;
    long timeoutMs = 20000;
    const char *shot = nullptr;
    char **program = nullptr;
};

struct Rect
{
    Window id = None;
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator!=(const Rect &o) const
    {
        return id != o.id || x != o.x || y != o.y || width != o.width || height != o.height;
    }
};

bool parseOptions(int argc, char **argv, Options &o)
{
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        if (arg == "--at" && i + 5 < argc) {
            o.patch = true;
            o.x = std::atoi(argv[++i]);
            o.y = std::atoi(argv[++i]);
            for (int &c : o.rgb)
                c = std::atoi(argv[++i]);
        } else if (arg == "--still" && i + 1 < argc) {
            o.stillMs = std::atol(argv[++i]);
        } else if (arg == "--timeout" && i + 1 < argc) {
            o.timeoutMs = std::atol(argv[++i]);
        } else if (arg == "--shot" && i + 1 < argc) {
            o.shot = argv[++i];
        } else {
            return false;
        }
    }
    if (i + 1 >= argc)
        return false;
    o.program = argv + i + 1;
    return true;
}

// The managed top-level windows (the window manager's client list), or the
// root's children on a bare server.
std::vector<Window> topLevels(Display *display)
{
    Window root = DefaultRootWindow(display);
    static const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, root, clientList, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_WINDOW) {
        const Window *list = reinterpret_cast<Window *>(data);
        windows.assign(list, list + count);
    }
    if (data)
        XFree(data);
    if (type == XA_WINDOW)
        return windows;
    Window parent = None, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &n) && children) {
        windows.assign(children, children + n);
        XFree(children);
    }
    return windows;
}

// The largest viewable window that was not there before the start, in root
// coordinates; empty when there is none. `before` holds the windows that were
// there and still are.
Rect largestNewWindow(Display *display, const std::set<Window> &before)
{
    Rect best;
    for (Window w : topLevels(display)) {
        XWindowAttributes a;
        if (before.count(w) || !XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable || a.override_redirect
            || a.c_class != InputOutput)
            continue;
        int rx = 0, ry = 0;
        Window child = None;
        if (!XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &rx, &ry, &child))
            continue;
        // Clipped to the screen: a window larger than the screen is judged by what is seen.
        const int x0 = std::max(rx, 0), y0 = std::max(ry, 0);
        const int x1 = std::min(rx + a.width, DisplayWidth(display, DefaultScreen(display)));
        const int y1 = std::min(ry + a.height, DisplayHeight(display, DefaultScreen(display)));
        if (x1 - x0 < kMinWidth || y1 - y0 < kMinHeight)
            continue;
        if (long(x1 - x0) * (y1 - y0) > long(best.width) * best.height)
            best = {w, x0, y0, x1 - x0, y1 - y0};
    }
    return best;
}

bool patchShows(Display *display, const Options &o)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), o.x, o.y, kPatch, kPatch, AllPlanes, ZPixmap);
    if (!image)
        return false;
    long sum[3] = {0, 0, 0};
    for (int j = 0; j < kPatch; ++j) {
        for (int i = 0; i < kPatch; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            sum[0] += (pixel >> 16) & 0xff;
            sum[1] += (pixel >> 8) & 0xff;
            sum[2] += pixel & 0xff;
        }
    }
    XDestroyImage(image);
    for (int c = 0; c < 3; ++c) {
        if (std::labs(sum[c] / (kPatch * kPatch) - o.rgb[c]) > kTolerance)
            return false;
    }
    return true;
}

bool farApart(unsigned long a, unsigned long b)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::labs(long((a >> shift) & 0xff) - long((b >> shift) & 0xff)) > 2 * kTolerance)
            return true;
    }
    return false;
}

// A fingerprint of the window's pixels, whether they are one flat fill, and its colour.
struct Content
{
    std::uint64_t hash = 0;
    bool flat = true;
    unsigned long colour = 0;
};

Content windowContent(Display *display, const Rect &r)
{
    Content content;
    XImage *image = XGetImage(display, DefaultRootWindow(display), r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
    if (!image)
        return content;
    std::uint64_t hash = 1469598103934665603ull;
    const unsigned long first = XGetPixel(image, 0, 0);
    long differing = 0;
    for (int j = 0; j < r.height; ++j) {
        for (int i = 0; i < r.width; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            hash = (hash ^ pixel) * 1099511628211ull;
            differing += farApart(pixel, first);
        }
    }
    XDestroyImage(image);
    content.hash = hash;
    content.flat = differing < kDrawnPixels;
    content.colour = first;
    return content;
}

void writeShot(Display *display, const char *path)
{
    const int w = DisplayWidth(display, DefaultScreen(display));
    const int h = DisplayHeight(display, DefaultScreen(display));
    XImage *image = XGetImage(display, DefaultRootWindow(display), 0, 0, w, h, AllPlanes, ZPixmap);
    FILE *file = image ? std::fopen(path, "wb") : nullptr;
    if (file) {
        std::fprintf(file, "P6\n%d %d\n255\n", w, h);
        std::vector<unsigned char> row(size_t(w) * 3);
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const unsigned long pixel = XGetPixel(image, i, j);
                row[size_t(i) * 3] = (pixel >> 16) & 0xff;
                row[size_t(i) * 3 + 1] = (pixel >> 8) & 0xff;
                row[size_t(i) * 3 + 2] = pixel & 0xff;
            }
            std::fwrite(row.data(), 1, row.size(), file);
        }
        std::fclose(file);
    }
    if (image)
        XDestroyImage(image);
}

// Sleeps until the screen changes or the time-out passes; true on a change.
bool waitForDamage(Display *display, int damageEvent, Damage damage, long timeoutMs)
{
    if (!XPending(display)) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &tv);
    }
    bool damaged = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        damaged = damaged || event.type == damageEvent + XDamageNotify;
    }
    if (damaged)
        XDamageSubtract(display, damage, None, None);
    return damaged;
}

// What the probe saw in one look: whether the condition holds and a
// fingerprint that changes whenever what it judges changes.
struct Look
{
    bool holds = false;
    std::uint64_t fingerprint = 0;
};

// The colour the current window showed when the probe first saw it.
struct FirstSight
{
    Window id = None;
    unsigned long colour = 0;
};

Look look(Display *display, const Options &o, const Rect &window, FirstSight &first)
{
    if (window.width == 0)
        return {};
    const std::uint64_t where = (std::uint64_t(window.x) << 48) ^ (std::uint64_t(window.y) << 32)
        ^ (std::uint64_t(window.width) << 16) ^ std::uint64_t(window.height);
    if (o.patch) {
        const bool shows =
            window.contains(o.x, o.y) && window.contains(o.x + kPatch - 1, o.y + kPatch - 1) && patchShows(display, o);
        return {shows, where ^ shows};
    }
    const Content content = windowContent(display, window);
    if (first.id != window.id)
        first = {window.id, content.colour};
    const bool drawn = !content.flat || farApart(content.colour, first.colour);
    return {drawn, where ^ content.hash};
}

long msSince(std::chrono::steady_clock::time_point start)
{
    return long(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// User and system time of every process in the group, from /proc.
long groupCpuMs(pid_t group)
{
    long ticks = 0;
    DIR *proc = opendir("/proc");
    if (!proc)
        return -1;
    while (const dirent *entry = readdir(proc)) {
        const std::string stat = std::string("/proc/") + entry->d_name + "/stat";
        FILE *file = entry->d_name[0] >= '1' && entry->d_name[0] <= '9' ? std::fopen(stat.c_str(), "r") : nullptr;
        if (!file)
            continue;
        char line[1024] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, file);
        std::fclose(file);
        // The fields after the command's closing parenthesis: state, ppid, pgrp, …, utime (14), stime (15).
        const char *rest = n ? std::strrchr(line, ')') : nullptr;
        long pgrp = 0;
        unsigned long utime = 0, stime = 0;
        if (rest && std::sscanf(rest + 2, "%*c %*d %ld %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &pgrp, &utime,
                                &stime) == 3 && pgrp == group)
            ticks += long(utime + stime);
    }
    closedir(proc);
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

bool childEnded(pid_t child)
{
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    return ended == child || ended < 0;
}

// Ends the program and whatever it started in its process group.
void endProgram(pid_t child)
{
    kill(-child, SIGTERM);
    for (int i = 0; i < 40 && !childEnded(child); ++i)
        usleep(50000);
    kill(-child, SIGKILL);
    waitpid(child, nullptr, WNOHANG);
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0; // windows come and go between listing and asking about them
}

// Drops the windows that have gone since the start: the server hands a gone
// client's window ids to the next one, so the program's window may carry the
// id of one the window manager still listed when the probe began.
void forgetGone(Display *display, std::set<Window> &before)
{
    const std::vector<Window> now = topLevels(display);
    const std::set<Window> present(now.begin(), now.end());
    for (auto it = before.begin(); it != before.end();)
        it = present.count(*it) ? std::next(it) : before.erase(it);
}

// Watches until the condition has held unchanged for the still time; returns
// the moment it began, or -1. Looks again when the screen changed or the
// window did (the window manager may list it after its first drawing).
long watch(Display *display, const Options &o, std::set<Window> &before, pid_t child,
           std::chrono::steady_clock::time_point start, int damageEvent, Damage damage, long *cpuMs)
{
    Look last;
    Rect lastWindow;
    FirstSight first;
    long since = -1;
    bool damaged = true;
    while (msSince(start) < o.timeoutMs) {
        forgetGone(display, before);
        const Rect window = largestNewWindow(display, before);
        if (damaged || window != lastWindow) {
            lastWindow = window;
            const Look now = look(display, o, window, first);
            if (now.holds != last.holds || now.fingerprint != last.fingerprint) {
                since = now.holds ? msSince(start) : -1;
                *cpuMs = now.holds ? groupCpuMs(child) : -1;
            }
            last = now;
        }
        if (since >= 0 && msSince(start) - since >= o.stillMs)
            return since;
        if (childEnded(child))
            return -1;
        damaged = waitForDamage(display, damageEvent, damage, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: launchprobe [--at X Y R G B] [--still MS] [--timeout MS] [--shot FILE] -- "
                     "PROGRAM [ARGS...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "launchprobe: no X display with the damage extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
    const std::vector<Window> existing = topLevels(display);
    std::set<Window> before(existing.begin(), existing.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(o.program[0], o.program);
        _exit(127);
    }
    setpgid(child, child);
    long cpuMs = -1;
    const long shown = watch(display, o, before, child, start, damageEvent, damage, &cpuMs);
    if (o.shot)
        writeShot(display, o.shot);
    endProgram(child);
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    if (shown < 0) {
        std::fprintf(stderr, "launchprobe: %s did not show %s\n", o.program[0], o.patch ? "the patch" : "a window");
        return 1;
    }
    std::printf("%ld %ld\n", shown, cpuMs);
    return 0;
}
