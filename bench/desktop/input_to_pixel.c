/* Measures a window from outside, as a person at the X server would see it (input-latency.sh
 * runs it):
 *
 *   input_to_pixel latency <window> <trials> <step>...
 *     Makes the steps in turn, `trials` of them in all: "click:X,Y" moves the pointer to the
 *     window point X,Y, waits until the window is quiet, then presses and releases the left
 *     button there; "key:NAME" (an X keysym name) taps the key. Each sample is the time from
 *     the press (XTest) to the first changed pixel of the window: the first damage (XDamage)
 *     after which the window's image (XGetImage) differs from the one before the press.
 *     Prints the median, the 90th percentile and the samples, in ms.
 *
 *   input_to_pixel cpu <window> <moves> <pids> X1,Y1 X2,Y2
 *     Moves the pointer between the two window points `moves` times, each time waiting for
 *     the window's damage and for it to be quiet again, and prints the CPU time that the
 *     processes `pids` (comma separated: the program and the X server) spent per move, from
 *     /proc/<pid>/task/<tid>/schedstat of all their threads. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* dpy;
static Window win;
static Damage damage;
static int damage_event;

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* Waits up to `ms` for damage to the window; whether some came (it is then taken away). */
static int damaged_within(double ms) {
    const double end = now_ms() + ms;
    for (;;) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == damage_event + XDamageNotify) {
                XDamageSubtract(dpy, damage, None, None);
                return 1;
            }
        }
        const double left = end - now_ms();
        if (left <= 0) return 0;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, (int)left + 1);
    }
}

/* Waits until the window has had no damage for `ms`. */
static void quiet(double ms) {
    while (damaged_within(ms)) {
    }
}

static XImage* image(void) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, win, &a);
    return XGetImage(dpy, win, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
}

static int same(const XImage* a, const XImage* b) {
    return a->width == b->width && a->height == b->height &&
           memcmp(a->data, b->data, (size_t)a->bytes_per_line * (size_t)a->height) == 0;
}

/* The time from `act` to the first changed pixel, in ms; -1 when nothing changed within 2 s. */
static double to_first_change(void (*act)(const char*), const char* arg) {
    quiet(150);
    XImage* before = image();
    const double start = now_ms();
    act(arg);
    double result = -1;
    while (now_ms() - start < 2000) {
        if (!damaged_within(2000 - (now_ms() - start))) break;
        const double at = now_ms();
        XImage* after = image();
        const int changed = !same(before, after);
        XDestroyImage(after);
        if (changed) {
            result = at - start;
            break;
        }
    }
    XDestroyImage(before);
    return result;
}

static void click(const char* arg) {
    (void)arg;
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
}

static void tap(const char* name) {
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(name));
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
    XFlush(dpy);
}

static void move_to(int x, int y) {
    Window child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(dpy, -1, rx, ry, 0);
    XFlush(dpy);
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The CPU time of every thread of `pid`, in ns. */
static double cpu_ns(int pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR* dir = opendir(path);
    double total = 0;
    struct dirent* d;
    while (dir && (d = readdir(dir))) {
        if (d->d_name[0] == '.') continue;
        char file[320];
        snprintf(file, sizeof file, "/proc/%d/task/%s/schedstat", pid, d->d_name);
        FILE* f = fopen(file, "r");
        unsigned long long ns = 0;
        if (f && fscanf(f, "%llu", &ns) == 1) total += (double)ns;
        if (f) fclose(f);
    }
    if (dir) closedir(dir);
    return total;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: input_to_pixel latency <window> <trials> <step>...\n"
                        "       input_to_pixel cpu <window> <moves> <pids> X1,Y1 X2,Y2\n");
        return 2;
    }
    dpy = XOpenDisplay(NULL);
    int error_base = 0, event_base = 0, major = 0, minor = 0;
    if (!dpy || !XDamageQueryExtension(dpy, &damage_event, &error_base) ||
        !XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "input_to_pixel: no display with XDamage and XTest\n");
        return 1;
    }
    win = (Window)strtoul(argv[2], NULL, 0);
    damage = XDamageCreate(dpy, win, XDamageReportNonEmpty);
    const int count = atoi(argv[3]);
    if (strcmp(argv[1], "latency") == 0) {
        double* samples = calloc((size_t)count, sizeof *samples);
        int misses = 0;
        for (int i = 0; i < count; ++i) {
            const char* step = argv[4 + i % (argc - 4)];
            int x = 0, y = 0;
            if (sscanf(step, "click:%d,%d", &x, &y) == 2) {
                move_to(x, y);
                samples[i] = to_first_change(click, NULL);
            } else if (strncmp(step, "key:", 4) == 0) {
                samples[i] = to_first_change(tap, step + 4);
            }
            if (samples[i] < 0) ++misses;
            if (getenv("INPUT_TO_PIXEL_TRACE")) fprintf(stderr, "%s %.2f\n", step, samples[i]);
        }
        qsort(samples, (size_t)count, sizeof *samples, by_value);
        const int first = misses;  /* the misses (-1) sort first */
        const int n = count - misses;
        if (n == 0) {
            printf("no change seen\n");
            return 1;
        }
        printf("median %.2f ms, p90 %.2f ms, %d samples, %d without a change:", samples[first + n / 2],
               samples[first + (n * 9) / 10 < count ? first + (n * 9) / 10 : count - 1], n, misses);
        for (int i = first; i < count; ++i) printf(" %.2f", samples[i]);
        printf("\n");
        return 0;
    }
    int pids[8], npids = 0;
    for (char* p = strtok(argv[4], ","); p && npids < 8; p = strtok(NULL, ",")) pids[npids++] = atoi(p);
    int x[2], y[2];
    if (argc < 7 || sscanf(argv[5], "%d,%d", &x[0], &y[0]) != 2 ||
        sscanf(argv[6], "%d,%d", &x[1], &y[1]) != 2) {
        fprintf(stderr, "input_to_pixel cpu: two points X,Y\n");
        return 2;
    }
    move_to(x[1], y[1]);
    quiet(300);
    double before[8];
    for (int i = 0; i < npids; ++i) before[i] = cpu_ns(pids[i]);
    int presented = 0;
    for (int m = 0; m < count; ++m) {
        move_to(x[m % 2], y[m % 2]);
        presented += damaged_within(1000);
        quiet(40);
    }
    printf("%d moves, %d presented; CPU per move:", count, presented);
    double total = 0;
    for (int i = 0; i < npids; ++i) {
        const double ms = (cpu_ns(pids[i]) - before[i]) / 1e6 / count;
        total += ms;
        printf(" pid %d %.3f ms,", pids[i], ms);
    }
    printf(" together %.3f ms\n", total);
    return 0;
}
