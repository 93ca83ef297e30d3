// Whether an X display answers at all, asked within a time limit before the X library is let to
// open it: the library waits without bound for a display whose host accepts the connection and
// never answers, or never accepts it. Linux only; beneath window_system_can_open.
#pragma once

// Connects to the server of the display `name` (":N", "unix:N", "host:N", with a screen or a
// protocol before it; the DISPLAY of the environment when null) and sends the start of the X
// connection's set-up. True when it is certain that the display cannot answer in time: the host
// did not take the connection, or the server said nothing (neither yes, no nor a request to
// authenticate) within timeout_ms. False when it answered, or when the name cannot be read here
// (the X library then decides as always).
bool display_probe_silent(const char* name, int timeout_ms);
