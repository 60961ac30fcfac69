/* SPDX-License-Identifier: MIT */
/* A stars module whose answer a host must not trust.  It has the module of
 * this build (STARS_SAO_MODULE_PATH) read the file, and then answers as the
 * environment variable STARS_TEST_MODULE_ANSWER says:
 *   negative_count     a count of -5
 *   beyond_the_file    one star more than the file holds, the table grown
 *                      to match
 *   beyond_the_array   the count kept, the table cut to one star
 *   no_table           the table freed and NULL, the count kept
 *   escaping_name      a name that would retitle a terminal and colour its
 *                      text
 *   exit_zero          exit(0) during the call
 *   quick_exit_zero    _exit(0) during the call
 *   abort              abort() during the call
 *   wait               the true answer, once the file that
 *                      STARS_TEST_MODULE_RELEASE names exists (a minute at
 *                      most); meanwhile a file of that name with
 *                      ".waiting" after it says that the call has begun
 * and anything else (or nothing), the true answer. */
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#define ORVANE_STARS_BUILDING_MODULE
#include "orvane_stars_table.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>
#endif

static orvane_stars_table_read_fn real_module(void) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(STARS_SAO_MODULE_PATH);
    return module == NULL ? NULL
                          : (orvane_stars_table_read_fn)(void (*)(void))GetProcAddress(
                                module, "orvane_stars_table_read");
#else
    void *module = dlopen(STARS_SAO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    orvane_stars_table_read_fn read = NULL;
    if (module != NULL) {
        void *symbol = dlsym(module, "orvane_stars_table_read");
        memcpy(&read, &symbol, sizeof read);
    }
    return read;
#endif
}

static int answer_is(const char *answer) {
    const char *asked = getenv("STARS_TEST_MODULE_ANSWER");
    return asked != NULL && strcmp(asked, answer) == 0;
}

static void wait_for_release(void) {
    const char *release = getenv("STARS_TEST_MODULE_RELEASE");
    if (release != NULL) {
        char waiting[4096];
        snprintf(waiting, sizeof waiting, "%s.waiting", release);
        FILE *begun = fopen(waiting, "wb");
        if (begun != NULL) {
            fclose(begun);
        }
    }
    for (int tick = 0; release != NULL && tick < 6000; ++tick) {
        FILE *released = fopen(release, "rb");
        if (released != NULL) {
            fclose(released);
            return;
        }
#if defined(_WIN32)
        Sleep(10);
#else
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
#endif
    }
}

ORVANE_STARS_EXPORT int32_t ORVANE_STARS_CALL orvane_stars_table_read(orvane_stars_table *table,
                                                                      const char *directory) {
    if (answer_is("exit_zero")) {
        exit(0);
    }
    if (answer_is("quick_exit_zero")) {
        _exit(0);
    }
    if (answer_is("abort")) {
        abort();
    }
    if (answer_is("wait")) {
        wait_for_release();
    }
    orvane_stars_table_read_fn read = real_module();
    if (read == NULL) {
        fputs("lying module: no module to forward to\n", stdout);
        fflush(stdout);
        return 0;
    }
    int32_t count = read(table, directory);
    if (table->stars == NULL) {
        return count;
    }
    if (answer_is("negative_count")) {
        table->count = -5;
        return -5;
    }
    if (answer_is("beyond_the_file")) {
        orvane_star *grown = realloc(table->stars, ((size_t)count + 1) * sizeof(orvane_star));
        if (grown != NULL) {
            memset(&grown[count], 0, sizeof(orvane_star));
            table->stars = grown;
            table->count = count + 1;
        }
        return table->count;
    }
    if (answer_is("beyond_the_array")) {
        orvane_star *cut = realloc(table->stars, sizeof(orvane_star));
        if (cut != NULL) {
            table->stars = cut;
        }
        return count;
    }
    if (answer_is("no_table")) {
        free(table->stars);
        table->stars = NULL;
        return count;
    }
    if (answer_is("escaping_name")) {
        /* ESC ] 0 ; x BEL retitles the window, ESC [ 3 1 m turns text red. */
        memcpy(table->name, "\x1b]0;x\a\x1b[31m", 11);
    }
    return count;
}
