#pragma once
// A Python virtual environment and a Whisper model folder laid out on disk the way a user's would
// be, with a stand-in for the speech package: its WhisperModel reads "input.wav" and answers one
// segment for every loud stretch of three seconds, so that the shipped worker script runs end to
// end without a real model. The interpreter is a link to the system's python3, as in a venv.

#include <filesystem>
#include <string>

namespace kavri::testing {

struct FakeSpeechEnvironment {
    std::filesystem::path environment;   // E, holding bin/ and lib/
    std::filesystem::path python;        // E/bin/python3
    std::filesystem::path sitePackages;  // E/lib/python3.N/site-packages
    std::filesystem::path model;         // a model version folder

    // Lays out both under `root` (created when missing).
    explicit FakeSpeechEnvironment(const std::filesystem::path& root);

    // The python3.N folder name of the system interpreter ("python3.11").
    static std::string libraryFolderName();
    // Replaces the package's transcription module with another program text.
    void writeRuntime(const std::string& transcribeModule) const;
    static const char* standInRuntime();
};

// Writes a file, creating its folders.
void writeTextFile(const std::filesystem::path& path, const std::string& text);

}  // namespace kavri::testing
