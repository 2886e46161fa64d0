#pragma once
// Runs the user-interface event loop until a condition holds or the deadline
// passes. Tests wait on what they expect, never for a fixed time.
#include <functional>

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
