// Intentionally empty: this library only exists to build the precompiled header that other
// targets reuse (see LumoTargets.cmake).
