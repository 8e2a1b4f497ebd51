/*
 * The message of an error code, for printing: src_strerror gives null for a
 * code outside the library's table, and printf's %s must never get null.
 */
#ifndef QUILVANE_EXAMPLES_ERROR_TEXT_H
#define QUILVANE_EXAMPLES_ERROR_TEXT_H

#include <quilvane.h>

static const char *error_text(int code) {
    const char *text = src_strerror(code);
    return text != NULL ? text : "unknown error code";
}

#endif
