"""KAVRI Studio local speech worker.

Run by the user's own Python virtual environment as

    python -I -B worker.py --job /tmp/KAVRI-ASR-.../job.json

It holds the worker lock while it runs, loads faster-whisper (the pinned release) from the
environment's site-packages and the Whisper model from the folder the user chose, transcribes
"input.wav" on the CPU and writes "result.json" (exit status 0) or "error.json" (exit status 1)
beside "job.json". A result holds at most 500 segments; when more speech followed, it says so
with "truncated". It never downloads code or models: the model is opened from its folder only.
"""

import argparse
import fcntl
import json
import os
import signal
import sys
import wave

PINNED_VERSION = "1.2.1"
MAXIMUM_SEGMENTS = 500
MAXIMUM_TEXT = 2000
LANGUAGES = {"auto", "ko", "en", "ja", "zh"}


class WorkerError(Exception):
    """A failure whose message (Korean) is shown to the user."""


def write_json(path, value):
    temporary = path + ".partial"
    with open(temporary, "w", encoding="utf-8") as handle:
        json.dump(value, handle, ensure_ascii=False)
        handle.flush()
        os.fsync(handle.fileno())
    os.replace(temporary, path)


def read_job(path):
    try:
        if os.path.getsize(path) > 1_048_576:
            raise WorkerError("자동 자막 작업 정보가 너무 큽니다.")
        with open(path, "r", encoding="utf-8") as handle:
            job = json.load(handle)
    except (OSError, ValueError) as error:
        raise WorkerError("자동 자막 작업 정보를 읽을 수 없습니다.") from error
    if not isinstance(job, dict) or job.get("schema") != 1:
        raise WorkerError("지원하지 않는 자동 자막 작업입니다.")
    for key in ("requestID", "inputPath", "modelPath", "language", "sitePackages", "lockPath"):
        if not isinstance(job.get(key), str) or not job[key]:
            raise WorkerError("자동 자막 작업 정보를 확인하세요.")
    if job["language"] not in LANGUAGES:
        raise WorkerError("음성 언어를 확인하세요.")
    duration = job.get("sourceDuration")
    if not isinstance(duration, (int, float)) or not 0 < duration <= 1800:
        raise WorkerError("자동 자막 구간을 확인하세요.")
    return job


def hold_lock(path):
    """Takes the shared worker lock for the life of the process (the descriptor stays open)."""
    flags = os.O_RDWR | os.O_CREAT | getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_CLOEXEC", 0)
    try:
        descriptor = os.open(path, flags, 0o600)
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError as error:
        raise WorkerError("이전 자동 자막 작업이 실행 중입니다.") from error
    except OSError as error:
        raise WorkerError("자동 자막 작업을 잠글 수 없습니다.") from error
    return descriptor


def check_input(path, job_folder):
    if os.path.dirname(os.path.realpath(path)) != os.path.realpath(job_folder):
        raise WorkerError("전사 오디오 파일을 확인하세요.")
    try:
        with wave.open(path, "rb") as audio:
            if audio.getnchannels() != 1 or audio.getsampwidth() != 2 or audio.getframerate() != 16000:
                raise WorkerError("전사 오디오 형식이 올바르지 않습니다.")
            return audio.getnframes() / 16000.0
    except (OSError, wave.Error, EOFError) as error:
        raise WorkerError("전사 오디오 파일을 확인하세요.") from error


def load_runtime(site_packages):
    """Imports faster-whisper from the verified site-packages folder, or refuses clearly."""
    try:
        import faster_whisper  # noqa: PLC0415 (loaded only once the job was read)
    except ImportError as error:
        raise WorkerError(
            "faster-whisper가 설치되지 않았습니다. 가상 환경에서 pip install faster-whisper=="
            + PINNED_VERSION + " 을 실행하세요.") from error
    location = os.path.realpath(os.path.dirname(faster_whisper.__file__))
    if os.path.dirname(location) != os.path.realpath(site_packages):
        raise WorkerError("확인한 Python 환경의 faster-whisper가 아닙니다. 설정에서 다시 확인하세요.")
    version = getattr(faster_whisper, "__version__", None)
    if version != PINNED_VERSION:
        raise WorkerError("지원하는 faster-whisper 버전은 " + PINNED_VERSION + "입니다.")
    return faster_whisper


def clean_text(text):
    text = " ".join(str(text).split())
    text = "".join(ch for ch in text if ch == "\t" or ch == "\n" or (ord(ch) >= 0x20 and not 0x7F <= ord(ch) <= 0x9F))
    return text[:MAXIMUM_TEXT].strip()


def transcribe(job, runtime, audio_seconds):
    model_path = job["modelPath"]
    if not os.path.isfile(os.path.join(model_path, "model.bin")):
        raise WorkerError("지원하는 로컬 Whisper 모델 폴더를 선택하세요.")
    try:
        model = runtime.WhisperModel(model_path, device="cpu", compute_type="int8", local_files_only=True)
    except Exception as error:  # the runtime raises many kinds for a model it cannot open
        raise WorkerError("음성 모델을 불러올 수 없습니다. 모델 폴더를 확인하세요.") from error
    language = None if job["language"] == "auto" else job["language"]
    try:
        pieces, _ = model.transcribe(job["inputPath"], language=language, beam_size=5, vad_filter=False,
                                     condition_on_previous_text=False)
        limit = min(float(job["sourceDuration"]), audio_seconds)
        segments = []
        truncated = False
        previous_end = 0.0
        for piece in pieces:
            start = max(float(piece.start), previous_end)
            end = min(float(piece.end), limit)
            text = clean_text(piece.text)
            if not text or not start < end:
                continue
            if len(segments) == MAXIMUM_SEGMENTS:
                # More speech follows than one result may carry: the application says where it stops.
                truncated = True
                break
            segments.append({"start": start, "end": end, "text": text})
            previous_end = end
    except WorkerError:
        raise
    except Exception as error:
        raise WorkerError("음성 인식 중 오류가 발생했습니다.") from error
    return segments, truncated


def main(argv):
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--job", required=True)
    try:
        arguments = parser.parse_args(argv)
    except SystemExit:
        return 2
    job_path = os.path.abspath(arguments.job)
    folder = os.path.dirname(job_path)
    error_path = os.path.join(folder, "error.json")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    lock = None
    try:
        job = read_job(job_path)
        lock = hold_lock(job["lockPath"])
        audio_seconds = check_input(job["inputPath"], folder)
        runtime = load_runtime(job["sitePackages"])
        segments, truncated = transcribe(job, runtime, audio_seconds)
        result = {"schema": 1, "requestID": job["requestID"], "segments": segments}
        if truncated:
            result["truncated"] = True
        write_json(os.path.join(folder, "result.json"), result)
        return 0
    except WorkerError as error:
        write_json(error_path, {"error": str(error)})
        return 1
    except Exception:  # anything unforeseen still leaves a Korean message
        write_json(error_path, {"error": "음성 인식에 실패했습니다. Python 환경과 모델을 확인하세요."})
        return 1
    finally:
        if lock is not None:
            os.close(lock)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
