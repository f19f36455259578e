/*
 * Lays out on disk a Python virtual environment and a model folder with which a program that
 * imports faster_whisper can run without real speech recognition. The constructor sets the four
 * paths first, because the files it writes are placed by them. writeRuntime can later replace the
 * transcription module alone, leaving the rest of the layout as it was.
 */
#include "support/FakeSpeechEnvironment.hpp"

#include <fstream>
#include <stdexcept>

namespace kavri::testing {

namespace {

constexpr const char* kSystemPython = "/usr/bin/python3";

// The samples are read as 16-bit integers, and first / rate is a time in seconds only for mono
// sound. Every 16th sample is tested, so loud * 16 estimates the loud samples, which must exceed a
// twentieth of the window: at 16,000 Hz, 2,400 of 48,000, so at least 151 hits. The number in the
// text counts quiet windows too: sound only from 3 to 6 seconds gives one segment, numbered 2.
constexpr const char* kStandInRuntime = R"PY(
import wave


class Segment:
    def __init__(self, start, end, text):
        self.start, self.end, self.text = start, end, text


class WhisperModel:
    def __init__(self, model_size_or_path, device="cpu", compute_type="default", local_files_only=False, **_):
        if not local_files_only:
            raise RuntimeError("the worker must forbid downloads")
        self.path = model_size_or_path

    def transcribe(self, audio, language=None, **_):
        with wave.open(audio, "rb") as source:
            rate = source.getframerate()
            data = source.readframes(source.getnframes())
        samples = memoryview(data).cast("h")
        window = rate * 3
        segments = []
        for index, first in enumerate(range(0, len(samples), window)):
            piece = samples[first:first + window]
            loud = sum(1 for s in piece[::16] if abs(s) > 1000)
            if loud * 16 > len(piece) // 20:
                start = first / rate
                end = min(first + window, len(samples)) / rate
                segments.append(Segment(start, end, " 문장 %d \n" % (index + 1)))
        return iter(segments), {"language": language or "ko"}
)PY";

}  // namespace

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
    // Opening a stream for writing creates the file but not its folders.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string FakeSpeechEnvironment::libraryFolderName() {
    // The plain python3 name is usually a link; following it to the end gives the versioned file
    // name that the lib folder needs. canonical throws when the interpreter does not exist.
    const std::filesystem::path target = std::filesystem::canonical(kSystemPython);
    return target.filename().string();  // python3.N
}

const char* FakeSpeechEnvironment::standInRuntime() { return kStandInRuntime; }

FakeSpeechEnvironment::FakeSpeechEnvironment(const std::filesystem::path& root) {
    environment = root / "venv";
    python = environment / "bin" / "python3";
    sitePackages = environment / "lib" / libraryFolderName() / "site-packages";
    model = root / "whisper-small";
    std::filesystem::create_directories(python.parent_path());
    // The bin folder must exist before the link is made. An existing link makes this throw, so
    // each environment needs a fresh root.
    std::filesystem::create_symlink(std::filesystem::canonical(kSystemPython), python);
    // Python looks for this file beside or one level above its executable; finding it makes the
    // folder a virtual environment with its own site-packages, and the system's packages stay
    // hidden.
    writeTextFile(environment / "pyvenv.cfg",
                  "home = /usr/bin\ninclude-system-site-packages = false\nversion = 3.11.2\n");
    // The package takes WhisperModel from its transcribe module, so replacing that one file
    // changes what importers get.
    writeTextFile(sitePackages / "faster_whisper" / "__init__.py",
                  "from faster_whisper.transcribe import WhisperModel\n__version__ = \"1.2.1\"\n");
    writeRuntime(kStandInRuntime);
    // Python's package metadata lookup reads the version from this folder, not from __version__,
    // so both must state the same one.
    writeTextFile(sitePackages / "faster_whisper-1.2.1.dist-info" / "METADATA",
                  "Metadata-Version: 2.1\nName: faster-whisper\nVersion: 1.2.1\nSummary: stand-in\n");
    writeTextFile(model / "config.json",
                  R"({"alignment_heads": [[3, 1], [4, 2]], "lang_ids": [50259, 50260, 50264], )"
                  R"("suppress_ids": [1, 2, 7], "suppress_ids_begin": [220, 50257]})");
    writeTextFile(model / "tokenizer.json", "{\"version\": \"1.0\"}");
    writeTextFile(model / "vocabulary.json", "[\"<|endoftext|>\", \"<|startoftranscript|>\"]");
    writeTextFile(model / "model.bin", "weights of no model");
}

void FakeSpeechEnvironment::writeRuntime(const std::string& transcribeModule) const {
    writeTextFile(sitePackages / "faster_whisper" / "transcribe.py", transcribeModule);
}

}  // namespace kavri::testing
