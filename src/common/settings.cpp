/*
 * Holds the single process-wide record; resetting assigns a default-constructed RunSettings.
 */
#include "common/settings.h"

RunSettings settings;

void reset_settings() { settings = RunSettings(); }
