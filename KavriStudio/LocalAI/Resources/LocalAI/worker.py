"""KAVRI Studio local generation worker.

Run by the user's own Python virtual environment as

    python -I -B -u worker.py --job <jobs folder>/<job id>/job.json

It reads the job, reports where it stands in "status.json" (written atomically), stops when
"cancel.flag" appears in the job folder, and on success writes the pictures under "output/" and
lists them in "result.json". Generation runs with diffusers and PyTorch from the user's
environment, on the model folder the user chose, offline: nothing is downloaded.

A model folder whose "model_index.json" names the class "KavriTestPattern" selects the test
pattern: a picture drawn from the seed and the prompt with the standard library alone, so that
the whole exchange with the application can be checked without a model.
"""

import argparse
import binascii
import hashlib
import json
import os
import struct
import sys
import time
import zlib

REFERENCE_EPOCH = 978307200.0  # 2001-01-01 00:00:00 UTC: the application's dates count from it
TEST_PATTERN = "KavriTestPattern"
INSTALL_LINE = "pip install torch diffusers transformers accelerate safetensors"


class JobFailure(Exception):
    """A failure whose message (Korean) is shown to the user."""


class Cancelled(Exception):
    pass


class Job:
    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.folder = os.path.dirname(self.path)
        try:
            if os.path.getsize(self.path) > 4_194_304:
                raise JobFailure("작업 정보가 너무 큽니다.")
            with open(self.path, "r", encoding="utf-8") as handle:
                self.request = json.load(handle)
        except (OSError, ValueError) as error:
            raise JobFailure("작업 정보를 읽을 수 없습니다.") from error
        if not isinstance(self.request, dict) or self.request.get("version") != 1:
            raise JobFailure("지원하지 않는 작업 형식입니다.")
        self.id = self.request.get("id")
        if not isinstance(self.id, str) or os.path.basename(self.folder) != self.id:
            raise JobFailure("작업 폴더가 일치하지 않습니다.")
        self.started = time.time() - REFERENCE_EPOCH

    def status(self, state, progress, stage, error=None):
        value = {"version": 1, "jobID": self.id, "state": state, "progress": max(0.0, min(1.0, progress)),
                 "stage": stage, "workerPID": os.getpid(), "processStartedAt": self.started}
        if error is not None:
            value["error"] = error[:4000]
        write_json(os.path.join(self.folder, "status.json"), value)

    def check_cancel(self):
        if os.path.exists(os.path.join(self.folder, "cancel.flag")):
            raise Cancelled()

    def output_folder(self):
        folder = os.path.realpath(self.request.get("outputDirectory", ""))
        if os.path.dirname(folder) != os.path.realpath(self.folder):
            raise JobFailure("생성 폴더가 작업 폴더 밖에 있습니다.")
        os.makedirs(folder, exist_ok=True)
        return folder


def write_json(path, value):
    temporary = path + ".partial"
    with open(temporary, "w", encoding="utf-8") as handle:
        json.dump(value, handle, ensure_ascii=False)
        handle.flush()
        os.fsync(handle.fileno())
    os.replace(temporary, path)


def write_png(path, width, height, rows):
    """Writes 8-bit RGB rows (bytes of width * 3) as a PNG file."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", binascii.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path + ".partial", "wb") as handle:
        handle.write(data)
    os.replace(path + ".partial", path)


def model_class(model_path):
    try:
        with open(os.path.join(model_path, "model_index.json"), "r", encoding="utf-8") as handle:
            index = json.load(handle)
    except (OSError, ValueError) as error:
        raise JobFailure("기본 모델을 설치한 뒤 모델 폴더를 선택하세요.") from error
    return index.get("_class_name") if isinstance(index, dict) else None


def dimensions(request):
    width, height = int(request.get("width", 512)), int(request.get("height", 512))
    if not (64 <= width <= 1024 and 64 <= height <= 1024):
        raise JobFailure("생성 또는 학습 수치를 확인하세요.")
    return width, height


def draw_test_pattern(job, folder):
    """A picture that depends on the seed and the prompt only: bands of colour and a diagonal."""
    request = job.request
    width, height = dimensions(request)
    digest = hashlib.sha256((str(request.get("seed", 0)) + "\n" + request.get("prompt", "")).encode("utf-8")).digest()
    base = digest[0:3]
    accent = digest[3:6]
    rows = []
    for y in range(height):
        if y % 64 == 0:
            job.check_cancel()
            job.status("running", 0.1 + 0.8 * y / height, "생성 중")
        band = (y * 8) // height
        row = bytearray(width * 3)
        for x in range(width):
            on_diagonal = abs(x * height - y * width) < width * 2
            colour = accent if on_diagonal else bytes((base[0] ^ band * 17, base[1], base[2] ^ (x * 255 // width)))
            row[x * 3:x * 3 + 3] = colour
        rows.append(bytes(row))
    path = os.path.join(folder, "image-1.png")
    write_png(path, width, height, rows)
    return [path]


def generate_with_diffusers(job, folder):
    request = job.request
    try:
        import torch  # noqa: PLC0415 (the heavy libraries load only for a real model)
        import diffusers  # noqa: PLC0415
    except ImportError as error:
        raise JobFailure("diffusers가 설치되지 않았습니다. 가상 환경에서 " + INSTALL_LINE + " 을 실행하세요.") from error
    operation = request.get("operation")
    width, height = dimensions(request)
    job.status("running", 0.05, "모델 준비")
    try:
        if operation == "inpaint":
            pipeline = diffusers.AutoPipelineForInpainting.from_pretrained(request["modelPath"], local_files_only=True)
        else:
            pipeline = diffusers.AutoPipelineForText2Image.from_pretrained(request["modelPath"], local_files_only=True)
        pipeline = pipeline.to("cpu")
        for adapter in request.get("adapterPaths") or []:
            pipeline.load_lora_weights(adapter["path"], adapter_name=os.path.basename(adapter["path"]))
    except Exception as error:
        raise JobFailure("기본 모델을 불러올 수 없습니다. 모델 폴더를 확인하세요.") from error
    generator = torch.Generator("cpu").manual_seed(int(request.get("seed", 42)))
    steps = int(request.get("steps", 20))

    def progress(_pipe, step, _timestep, values):
        job.check_cancel()
        job.status("running", 0.1 + 0.85 * (step + 1) / max(steps, 1), "생성 중")
        return values

    arguments = dict(prompt=request.get("prompt", ""), negative_prompt=request.get("negativePrompt") or None,
                     num_inference_steps=steps, guidance_scale=float(request.get("guidanceScale", 6.0)),
                     generator=generator, callback_on_step_end=progress)
    try:
        if operation == "inpaint":
            from PIL import Image  # noqa: PLC0415 (diffusers depends on Pillow)
            source = Image.open(request["inputPath"]).convert("RGB").resize((width, height))
            mask = Image.open(request["maskPath"]).convert("L").resize((width, height))
            images = pipeline(image=source, mask_image=mask, strength=float(request.get("strength", 0.65)),
                              **arguments).images
        else:
            images = pipeline(width=width, height=height, **arguments).images
    except Cancelled:
        raise
    except Exception as error:
        raise JobFailure("생성 중 오류가 발생했습니다. 크기와 단계를 줄여 다시 시도하세요.") from error
    paths = []
    for index, image in enumerate(images, start=1):
        path = os.path.join(folder, "image-%d.png" % index)
        image.save(path + ".partial.png")
        os.replace(path + ".partial.png", path)
        paths.append(path)
    return paths


def run(job):
    operation = job.request.get("operation")
    if operation not in ("image", "inpaint"):
        raise JobFailure("이 실행기는 이미지 생성과 부분 생성만 지원합니다.")
    job.status("running", 0.0, "준비")
    job.check_cancel()
    folder = job.output_folder()
    if model_class(job.request.get("modelPath", "")) == TEST_PATTERN:
        paths = draw_test_pattern(job, folder)
    else:
        paths = generate_with_diffusers(job, folder)
    job.check_cancel()
    assets = [{"path": os.path.relpath(path, job.folder), "kind": "image"} for path in paths]
    write_json(os.path.join(job.folder, "result.json"), {"version": 1, "jobID": job.id, "assets": assets})
    job.status("completed", 1.0, "완료")


def main(argv):
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--job", required=True)
    try:
        arguments = parser.parse_args(argv)
    except SystemExit:
        return 2
    try:
        job = Job(arguments.job)
    except JobFailure as error:
        print(str(error), file=sys.stderr)
        return 1
    try:
        run(job)
        return 0
    except Cancelled:
        job.status("cancelled", 0.0, "취소됨")
        return 0
    except JobFailure as error:
        job.status("failed", 0.0, "실패", str(error))
        return 1
    except Exception:  # anything unforeseen still ends the job with a Korean message
        job.status("failed", 0.0, "실패", "로컬 생성에 실패했습니다. Python 환경과 모델을 확인하세요.")
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
