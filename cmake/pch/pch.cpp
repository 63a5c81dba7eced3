// The owner of a precompiled header needs a file of its own to compile.
