// Named steps of a run where a test can stop, cancel or kill it, so that a
// test brings about the moment it tests instead of hoping to hit it.
// TRELKA_TEST_HOOK="step:ACTION" acts at the step's first arrival,
// "step#n:ACTION" at its nth; ACTION is INT, TERM, KILL or STOP (see
// platform::bring_about). Without the variable a step costs one load.
//
// TRELKA_TEST_CLOCK=still holds the clock that paces progress still for the
// whole run, so that a test that starts trelka sees the same output on any
// machine (a cancel is still seen at once).
#pragma once

#include <string_view>

void reach_step(std::string_view step);
// Holds the progress clock still when TRELKA_TEST_CLOCK asks for it.
void hold_clock_if_asked();
