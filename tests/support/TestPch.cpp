// Builds the tests' precompiled header (see tests/support/CMakeLists.txt).
