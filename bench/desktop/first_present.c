/* Preloaded into the game by idle-cost.sh and idle-cost-wayland.sh: writes the wall-clock time
 * of the first picture shown on the window (the first SDL_UpdateWindowSurface that succeeds, or
 * the first SDL_RenderPresent where the picture goes through the renderer), in milliseconds, to
 * the file named by BRACKWELL_BENCH_FIRST_PRESENT, then steps aside. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void note_first_present(void) {
    static int done = 0;
    if (done) return;
    done = 1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = getenv("BRACKWELL_BENCH_FIRST_PRESENT");
    FILE* out = path ? fopen(path, "w") : NULL;
    if (out) {
        fprintf(out, "%lld\n", (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
        fclose(out);
    }
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static int (*real)(SDL_Window*) = NULL;
    if (!real) real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    const int result = real(window);
    if (result == 0) note_first_present();
    return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static void (*real)(SDL_Renderer*) = NULL;
    if (!real) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    note_first_present();
}
