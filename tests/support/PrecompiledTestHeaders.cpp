// Builds one of the test programs' precompiled headers (tests/CMakeLists.txt); holds no code.
