#pragma once

// Before anything runs in the user's Python environment, it is verified: an isolated virtual
// environment with exactly the supported speech package (faster-whisper, the release pinned
// below) installed once, and a model folder that holds a Whisper model converted for it. The
// identity of every file relied on is recorded, and the whole verification runs again before
// every use; any difference sends the user back to the settings.

#include <filesystem>
#include <string>

#include "Speech/LocalCaptionASRRecords.hpp"

namespace kavri {

// The speech runtime the worker loads, pinned to one release.
inline constexpr const char* kSpeechPackage = "faster_whisper";
inline constexpr const char* kSpeechPackageVersion = "1.2.1";
inline constexpr const char* kSpeechPackageLoader = "faster_whisper/transcribe.py";
inline constexpr const char* kSpeechPackageMetadata = "faster_whisper-1.2.1.dist-info/METADATA";

inline constexpr const char* kSpeechInterpreterMessage = "기존 가상 환경의 Python 실행 파일을 선택하세요.";
inline constexpr const char* kSpeechEnvironmentTooLargeMessage = "Python 환경 설정이 너무 큽니다.";
inline constexpr const char* kSpeechIsolationMessage = "독립된 Python 가상 환경을 선택하세요.";
// A Python with no "pyvenv.cfg" beside its bin folder, such as the system's own.
inline constexpr const char* kSpeechNotEnvironmentMessage =
    "선택한 Python은 가상 환경이 아닙니다. 터미널에서 python3 -m venv ENV && ENV/bin/pip install faster-whisper==1.2.1 "
    "을 실행한 뒤 만든 ENV 폴더를 선택하세요. (ENV는 원하는 폴더 경로입니다.)";
inline constexpr const char* kSpeechLibraryLayoutMessage = "Python 환경 구조를 확인하세요.";
inline constexpr const char* kSpeechPackageMissingMessage = "faster-whisper 1.2.1이 설치된 환경을 선택하세요.";
inline constexpr const char* kSpeechMetadataTooLargeMessage = "음성 인식 패키지 정보가 너무 큽니다.";
inline constexpr const char* kSpeechVersionMessage = "지원하는 faster-whisper 버전은 1.2.1입니다.";
inline constexpr const char* kSpeechModelTooLargeMessage = "음성 모델 설정이 너무 큽니다.";
inline constexpr const char* kSpeechModelMessage = "지원하는 로컬 Whisper 모델 폴더를 선택하세요.";
// No model folder chosen yet: where one comes from.
inline constexpr const char* kSpeechNoModelChosenMessage =
    "로컬 Whisper 모델 폴더를 선택하세요. faster-whisper용으로 변환된 Whisper 모델(config.json, model.bin, "
    "tokenizer.json이 든 폴더, 또는 그 모델의 Hugging Face 캐시 폴더)을 내려받아 선택하세요.";
// A model folder without a file the runtime opens; `names` are the file names it looked for.
std::string speechModelFileMissingMessage(const std::string& names);
inline constexpr const char* kSpeechModelFolderChangedMessage = "음성 모델 폴더를 다시 확인하세요.";
inline constexpr const char* kSpeechEnvironmentChangedMessage = "음성 인식 환경이 변경되었습니다. 설정에서 다시 확인하세요.";

// Verifies the interpreter and the model version folder and returns what was relied on.
// Reads files only. Throws StudioError, PosixError or a JSON parse error.
LocalCaptionASRTrust verifyEnvironmentTrust(const std::filesystem::path& python, const std::filesystem::path& model);

}  // namespace kavri
