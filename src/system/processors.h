// How many processors the engine may count on.
#pragma once

int cpuCount();
// The processor count the engine uses for a count the system reports.
int cpuCountFrom(int reported);
