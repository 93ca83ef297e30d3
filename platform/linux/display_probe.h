// Whether an X display answers at all, asked within a time limit before the X library is let to
// open it: the library waits without bound for a display whose host accepts the connection and
// never answers, or never accepts it. Linux only; beneath window_system_can_open.
//
// A display that answered keeps the probe's connection open until the X library's own connection
// is open (display_probe_end after XOpenDisplay): a server that resets when its last client
// leaves would otherwise reset between the two and hang up the library's connection.
#pragma once

enum DisplayProbeOutcome {
    DISPLAY_PROBE_ANSWERED, // the server answered (yes, no or a request to authenticate)
    DISPLAY_PROBE_SILENT,   // the host did not take the connection, or the server said nothing
    DISPLAY_PROBE_CLOSED,   // the server took the connection and hung it up without a word
    DISPLAY_PROBE_REFUSED,  // nothing takes connections there (no such socket, port or host)
    DISPLAY_PROBE_UNREAD,   // the name is not read here: the X library decides as always
};

struct DisplayProbe {
    DisplayProbeOutcome outcome;
    int fd; // the probe's connection while the server answered, else -1
};

// Connects to the server of the display `name` (":N", "unix:N", "host:N", with a screen or a
// protocol before it; the DISPLAY of the environment when null) and sends the start of the X
// connection's set-up, waiting timeout_ms at most for the first byte of an answer. A connection
// hung up without an answer is tried again until the deadline. Call display_probe_end once the
// X library's connection is open (or could not be).
DisplayProbe display_probe(const char* name, int timeout_ms);

// Closes the probe's connection.
void display_probe_end(DisplayProbe* probe);
