/* The bare program that input-latency.sh measures beside the game: a window (titled "bare")
 * that waits for events, as a plain SDL program does, and on each press, key or motion paints
 * a 300 x 300 square in its top-left corner in the other of two colours and sends only that
 * square (SDL_UpdateWindowSurfaceRects). Its size comes from its arguments (800 x 600 by
 * default). */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    const int width = argc > 2 ? atoi(argv[1]) : 800, height = argc > 2 ? atoi(argv[2]) : 600;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "bare: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_SHOWN);
    if (!window) {
        fprintf(stderr, "bare: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 218, 177, 99));
    SDL_UpdateWindowSurface(window);
    const SDL_Rect square = {0, 0, 300, 300};
    int lit = 0;
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
        if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_KEYDOWN &&
            event.type != SDL_MOUSEMOTION)
            continue;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) break;
        lit = !lit;
        surface = SDL_GetWindowSurface(window);
        SDL_FillRect(surface, &square,
                     lit ? SDL_MapRGB(surface->format, 255, 255, 255)
                         : SDL_MapRGB(surface->format, 100, 100, 100));
        SDL_UpdateWindowSurfaceRects(window, &square, 1);
    }
    SDL_Quit();
    return 0;
}
