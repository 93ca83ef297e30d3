// Bounds a test whose waits could hang: watchdog_arm(seconds) ends the test process with a
// message on standard error if it is still running after that time; watchdog_disarm calls it
// off (arming again moves the deadline).
#pragma once

void watchdog_arm(int seconds);
void watchdog_disarm();
