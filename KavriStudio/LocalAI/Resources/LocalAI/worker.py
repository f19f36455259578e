"""KAVRI Studio local generation worker.

Run by the user's own Python virtual environment as

    python -I -B -u worker.py --job <jobs folder>/<job id>/job.json

It reads the job, reports where it stands in "status.json" (written atomically), stops when
"cancel.flag" appears in the job folder, and on success writes its files under "output/" and
lists them in "result.json". Generation, inpainting and video filling run with diffusers and
PyTorch from the user's environment, adapter training with diffusers, PyTorch and peft, all on
the model folder the user chose, offline: nothing is downloaded. Work runs on CUDA when the
user's PyTorch has it, else on the CPU. Video filling lives in "video_inpaint.py" beside this
script.

A training job reads its pictures from the dataset manifest, a JSON file of the form

    {"images": [{"path": "beach-1.jpg", "caption": "sks dog on a beach"}, ...]}

where a relative path is taken from the manifest's folder and the caption is optional (the
trigger word stands in for a missing one and is put before a caption that lacks it).

A model folder whose "model_index.json" names the class "KavriTestPattern" selects the test
pattern: a picture drawn from the seed and the prompt with the standard library alone, so that
the whole exchange with the application can be checked without a model.
"""

import argparse
import binascii
import hashlib
import importlib.util
import json
import os
import shutil
import struct
import sys
import time
import zlib

REFERENCE_EPOCH = 978307200.0  # 2001-01-01 00:00:00 UTC: the application's dates count from it
TEST_PATTERN = "KavriTestPattern"
INSTALL_LINE = "pip install torch diffusers transformers accelerate safetensors"
TRAIN_INSTALL_LINE = "pip install torch diffusers transformers accelerate safetensors peft"
# The base model adapters are trained for, as "adapter.json" names it.
BASE_MODEL = "stabilityai/stable-diffusion-xl-base-1.0"
BASE_REVISION = "462165984030d82259a11f4367a4eed129e94a7b"
BASE_LICENSE = "CreativeML Open RAIL++-M"
LORA_MODULES = ["to_k", "to_q", "to_v", "to_out.0"]
# The pipeline class of the base model adapters are trained for, as its "model_index.json" names it.
BASE_CLASS = "StableDiffusionXLPipeline"
NOT_BASE_MODEL = "학습에는 Stable Diffusion XL 기본 모델 폴더가 필요합니다. 모델 폴더를 확인하세요."
ADAPTER_FAILURE = "선택한 모델을 불러올 수 없습니다. 모델 파일 또는 라이선스 기록을 확인하세요."
DATASET_LIMIT = 4_194_304  # bytes of the dataset manifest
DATASET_PICTURES = 1000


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
        self.checkpoint = None  # the last checkpoint written, reported with every status

    def status(self, state, progress, stage, error=None):
        value = {"version": 1, "jobID": self.id, "state": state, "progress": max(0.0, min(1.0, progress)),
                 "stage": stage, "workerPID": os.getpid(), "processStartedAt": self.started}
        if error is not None:
            value["error"] = error[:4000]
        if self.checkpoint is not None:
            value["checkpointPath"] = self.checkpoint
        write_json(os.path.join(self.folder, "status.json"), value)

    def check_cancel(self):
        if os.path.exists(os.path.join(self.folder, "cancel.flag")):
            raise Cancelled()

    def output_folder(self):
        return self.inner_folder("outputDirectory", "생성 폴더가 작업 폴더 밖에 있습니다.")

    def checkpoint_folder(self):
        return self.inner_folder("checkpointDirectory", "체크포인트 폴더가 작업 폴더 밖에 있습니다.")

    def inner_folder(self, key, refusal):
        folder = os.path.realpath(self.request.get(key, ""))
        if os.path.dirname(folder) != os.path.realpath(self.folder):
            raise JobFailure(refusal)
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


def import_runtime(names, install_line):
    """The heavy libraries, loaded only for a real model; a missing one names the install."""
    modules = []
    for name in names:
        try:
            modules.append(importlib.import_module(name))
        except ImportError as error:
            raise JobFailure("%s가 설치되지 않았습니다. 가상 환경에서 %s 을 실행하세요." % (name, install_line)) from error
    return modules


def torch_device(torch):
    return "cuda" if torch.cuda.is_available() else "cpu"


def load_pipeline(job, torch, diffusers, inpainting):
    """The generation pipeline of the job's model on the job's device, with its adapters."""
    request = job.request
    device = torch_device(torch)
    job.status("running", 0.05, "모델 준비")
    try:
        kind = diffusers.AutoPipelineForInpainting if inpainting else diffusers.AutoPipelineForText2Image
        options = {"local_files_only": True}
        if device == "cuda":
            options["torch_dtype"] = torch.float16
        pipeline = kind.from_pretrained(request["modelPath"], **options).to(device)
    except Exception as error:
        raise JobFailure("기본 모델을 불러올 수 없습니다. 모델 폴더를 확인하세요.") from error
    try:
        # Trained folders share names ("adapter-100" for every run of 100 steps): each adapter is
        # loaded under a name of its own place in the request.
        names, weights = [], []
        for index, adapter in enumerate(request.get("adapterPaths") or [], start=1):
            name = "adapter_%d" % index
            pipeline.load_lora_weights(adapter["path"], adapter_name=name)
            names.append(name)
            weights.append(float(adapter.get("weight", 1.0)))
        if names:
            pipeline.set_adapters(names, adapter_weights=weights)
    except Exception as error:
        raise JobFailure(ADAPTER_FAILURE) from error
    return pipeline, device


def prompt_with_triggers(request):
    """The prompt with the trigger words of the applied adapters that it does not yet hold."""
    prompt = request.get("prompt", "")
    for adapter in request.get("adapterPaths") or []:
        trigger = (adapter.get("triggerWord") or "").strip()
        if trigger and trigger not in prompt:
            prompt = trigger + ", " + prompt
    return prompt


def generation_arguments(job, torch, device, progress):
    """The pipeline arguments every generation shares; `progress(fraction)` reports a step."""
    request = job.request
    steps = int(request.get("steps", 20))

    def step_end(_pipe, step, _timestep, values):
        job.check_cancel()
        progress((step + 1) / max(steps, 1))
        return values

    return dict(prompt=prompt_with_triggers(request), negative_prompt=request.get("negativePrompt") or None,
                num_inference_steps=steps, guidance_scale=float(request.get("guidanceScale", 6.0)),
                generator=torch.Generator(device).manual_seed(int(request.get("seed", 42))), callback_on_step_end=step_end)


def generate_with_diffusers(job, folder):
    request = job.request
    diffusers, torch = import_runtime(("diffusers", "torch"), INSTALL_LINE)
    operation = request.get("operation")
    width, height = dimensions(request)
    pipeline, device = load_pipeline(job, torch, diffusers, operation == "inpaint")
    arguments = generation_arguments(job, torch, device,
                                     lambda fraction: job.status("running", 0.1 + 0.85 * fraction, "생성 중"))
    try:
        if operation == "inpaint":
            from PIL import Image  # noqa: PLC0415 (diffusers depends on Pillow)
            source = Image.open(request["inputPath"]).convert("RGB").resize((width, height))
            mask = Image.open(request["maskPath"]).convert("L").resize((width, height))
            images = pipeline(image=source, mask_image=mask, strength=float(request.get("strength", 0.65)),
                              width=width, height=height, **arguments).images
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


def sibling_module(name):
    """A module shipped beside this script (the interpreter runs isolated, without its folder on the path)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".py")
    if not os.path.isfile(path):
        raise JobFailure("이 실행기에는 영상 부분 생성이 설치되지 않았습니다.")
    spec = importlib.util.spec_from_file_location("kavri_" + name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# Training.

def read_dataset(request):
    """The (picture path, caption) pairs of the dataset manifest, every caption holding the trigger word."""
    manifest = request.get("datasetManifest") or ""
    trigger = (request.get("triggerWord") or "").strip()
    try:
        if os.path.getsize(manifest) > DATASET_LIMIT:
            raise JobFailure("학습 데이터셋 파일이 너무 큽니다.")
        with open(manifest, "r", encoding="utf-8") as handle:
            content = json.load(handle)
    except (OSError, ValueError) as error:
        raise JobFailure("학습 데이터셋을 읽을 수 없습니다.") from error
    entries = content.get("images") if isinstance(content, dict) else None
    if not isinstance(entries, list) or not entries:
        raise JobFailure("학습 데이터셋에 사진이 없습니다.")
    if len(entries) > DATASET_PICTURES:
        raise JobFailure("학습 데이터셋의 사진은 %d장까지 사용할 수 있습니다." % DATASET_PICTURES)
    base = os.path.dirname(os.path.abspath(manifest))
    samples = []
    for entry in entries:
        path = entry.get("path") if isinstance(entry, dict) else None
        if not isinstance(path, str) or not path or "\0" in path:
            raise JobFailure("학습 데이터셋의 사진 경로가 올바르지 않습니다.")
        path = os.path.join(base, path)
        if not os.path.isfile(path):
            raise JobFailure("학습 사진을 찾을 수 없습니다: " + os.path.basename(path))
        caption = entry.get("caption")
        caption = caption.strip() if isinstance(caption, str) else ""
        if trigger and trigger not in caption:
            caption = trigger + (", " + caption if caption else "")
        samples.append((path, caption))
    return samples


def picture_tensor(torch, path, resolution):
    """A picture cut to its centred square at the training resolution, values -1…1, 1 × 3 × r × r."""
    import numpy  # noqa: PLC0415 (diffusers depends on NumPy and Pillow)
    from PIL import Image  # noqa: PLC0415
    try:
        with Image.open(path) as opened:
            picture = opened.convert("RGB")
    except (OSError, ValueError) as error:
        raise JobFailure("학습 사진을 읽을 수 없습니다: " + os.path.basename(path)) from error
    side = min(picture.size)
    left, top = (picture.width - side) // 2, (picture.height - side) // 2
    picture = picture.crop((left, top, left + side, top + side)).resize((resolution, resolution), Image.LANCZOS)
    values = numpy.asarray(picture, dtype=numpy.float32) / 127.5 - 1.0
    return torch.from_numpy(values).permute(2, 0, 1).unsqueeze(0)


def training_settings(request):
    try:
        settings = {key: int(request[key]) for key in
                    ("maxTrainSteps", "checkpointEvery", "resolution", "rank", "gradientAccumulationSteps", "seed")}
        settings["learningRate"] = float(request["learningRate"])
    except (KeyError, TypeError, ValueError) as error:
        raise JobFailure("생성 또는 학습 수치를 확인하세요.") from error
    if not (1 <= settings["checkpointEvery"] <= settings["maxTrainSteps"] and 1 <= settings["rank"] <= 32 and
            settings["gradientAccumulationSteps"] >= 1 and settings["resolution"] in (256, 512, 768, 1024)):
        raise JobFailure("생성 또는 학습 수치를 확인하세요.")
    return settings


def resume_training(job, torch, peft, unet, optimizer, settings, device):
    """The step a resumed training goes on from, with the adapter and the optimiser as they were then."""
    folder = job.request.get("resumeCheckpoint")
    if not folder:
        return 0
    path = os.path.join(folder, "training_state.pt")
    try:
        state = torch.load(path, map_location=device, weights_only=True)
        if int(state["rank"]) != settings["rank"]:
            raise ValueError("another rank")
        peft.set_peft_model_state_dict(unet, state["lora"])
        optimizer.load_state_dict(state["optimizer"])
        step = int(state["step"])
    except Exception as error:
        raise JobFailure("학습 체크포인트를 읽을 수 없습니다.") from error
    return max(0, min(step, settings["maxTrainSteps"]))


def save_checkpoint(job, torch, peft, unet, optimizer, settings, step):
    folder = os.path.join(job.checkpoint_folder(), "checkpoint-%d" % step)
    os.makedirs(folder, exist_ok=True)
    state = {"step": step, "rank": settings["rank"], "lora": peft.get_peft_model_state_dict(unet),
             "optimizer": optimizer.state_dict()}
    path = os.path.join(folder, "training_state.pt")
    torch.save(state, path + ".partial")
    os.replace(path + ".partial", path)
    job.checkpoint = folder


def write_adapter(job, diffusers, peft, unet, settings, samples, folder):
    """The adapter folder the application imports: weights, "adapter.json" and the licence records."""
    request = job.request
    steps = settings["maxTrainSteps"]
    adapter = os.path.join(folder, "adapter-%d" % steps)
    os.makedirs(adapter, exist_ok=True)
    layers = diffusers.utils.convert_state_dict_to_diffusers(peft.get_peft_model_state_dict(unet))
    diffusers.StableDiffusionXLPipeline.save_lora_weights(save_directory=adapter, unet_lora_layers=layers,
                                                          safe_serialization=True)
    write_json(os.path.join(adapter, "adapter.json"),
               {"version": 1, "name": request.get("name", "").strip(), "adapterKind": request.get("adapterKind", "style"),
                "triggerWord": (request.get("triggerWord") or "").strip(), "baseModel": BASE_MODEL,
                "baseRevision": BASE_REVISION, "license": BASE_LICENSE, "steps": steps})
    notice = ("# %s\n\nThis LoRA adapter was trained from %s (revision %s) and is a derivative of it. The model "
              "is licensed under the %s License, whose use-based restrictions apply to this adapter and to "
              "everything made with it.\n" % (request.get("name", "").strip(), BASE_MODEL, BASE_REVISION, BASE_LICENSE))
    base_licence = os.path.join(request.get("modelPath", ""), "LICENSE.md")
    if os.path.isfile(base_licence):
        with open(base_licence, "r", encoding="utf-8", errors="replace") as handle:
            notice += "\n---\n\n" + handle.read()
    with open(os.path.join(adapter, "LICENSE.md"), "w", encoding="utf-8") as handle:
        handle.write(notice)
    with open(os.path.join(adapter, "MODIFICATIONS.txt"), "w", encoding="utf-8") as handle:
        handle.write("Modified by KAVRI Studio's local worker on %s: a LoRA adapter of rank %d on the UNet's attention "
                     "projections (%s), trained for %d steps on %d pictures at %d pixels, learning rate %g, "
                     "%d gradient accumulation steps.\n" %
                     (time.strftime("%Y-%m-%d", time.gmtime()), settings["rank"], ", ".join(LORA_MODULES), steps,
                      len(samples), settings["resolution"], settings["learningRate"],
                      settings["gradientAccumulationSteps"]))
    return adapter


def train_adapter(job, folder):
    """Trains the style or subject adapter the request describes; returns the adapter folder."""
    request = job.request
    settings = training_settings(request)
    samples = read_dataset(request)
    diffusers, torch, peft = import_runtime(("diffusers", "torch", "peft"), TRAIN_INSTALL_LINE)
    # The adapter is written for the SDXL base model: any other model folder is refused before it loads.
    if model_class(request.get("modelPath", "")) != BASE_CLASS:
        raise JobFailure(NOT_BASE_MODEL)
    device = torch_device(torch)
    weights = torch.float16 if device == "cuda" else torch.float32
    job.status("running", 0.02, "모델 준비")
    try:
        pipeline = diffusers.StableDiffusionXLPipeline.from_pretrained(request["modelPath"], torch_dtype=weights,
                                                                       local_files_only=True)
        scheduler = diffusers.DDPMScheduler.from_config(pipeline.scheduler.config)
    except Exception as error:
        raise JobFailure("기본 모델을 불러올 수 없습니다. 모델 폴더를 확인하세요.") from error
    unet, vae = pipeline.unet, pipeline.vae
    for module in (unet, vae, pipeline.text_encoder, pipeline.text_encoder_2):
        module.requires_grad_(False)
        module.to(device)
    vae.to(device, dtype=torch.float32)  # the model's autoencoder overflows in half precision
    unet.add_adapter(peft.LoraConfig(r=settings["rank"], lora_alpha=settings["rank"], init_lora_weights="gaussian",
                                     target_modules=LORA_MODULES))
    trainable = [parameter for parameter in unet.parameters() if parameter.requires_grad]
    for parameter in trainable:
        parameter.data = parameter.data.to(torch.float32)  # the adapter learns in full precision
    optimizer = torch.optim.AdamW(trainable, lr=settings["learningRate"])
    # Half-precision passes on CUDA: the loss is scaled so that small gradients do not vanish.
    scaler = torch.amp.GradScaler("cuda", enabled=device == "cuda")
    step = resume_training(job, torch, peft, unet, optimizer, settings, device)
    generator = torch.Generator(device).manual_seed(settings["seed"] + step)

    resolution, steps = settings["resolution"], settings["maxTrainSteps"]
    accumulation = settings["gradientAccumulationSteps"]
    embeddings = {}
    with torch.no_grad():
        for _path, caption in samples:
            if caption not in embeddings:
                embeds, _negative, pooled, _pooled_negative = pipeline.encode_prompt(
                    prompt=caption, device=device, num_images_per_prompt=1, do_classifier_free_guidance=False)
                embeddings[caption] = (embeds, pooled)
    time_ids = torch.tensor([[resolution, resolution, 0, 0, resolution, resolution]], device=device, dtype=weights)
    unet.train()
    while step < steps:
        for micro in range(accumulation):
            job.check_cancel()
            path, caption = samples[(step * accumulation + micro) % len(samples)]
            # One picture at a time is held: a dataset of a thousand pictures at 1024 pixels would
            # take about 12 GB as decoded tensors.
            picture = picture_tensor(torch, path, resolution)
            with torch.no_grad():
                latents = vae.encode(picture.to(device, dtype=torch.float32)).latent_dist.sample(generator=generator)
                latents = (latents * vae.config.scaling_factor).to(weights)
            del picture
            noise = torch.randn(latents.shape, generator=generator, device=device, dtype=weights)
            timesteps = torch.randint(0, scheduler.config.num_train_timesteps, (1,), generator=generator,
                                      device=device).long()
            noisy = scheduler.add_noise(latents, noise, timesteps)
            embeds, pooled = embeddings[caption]
            with torch.autocast(device_type=device, dtype=weights, enabled=device == "cuda"):
                prediction = unet(noisy, timesteps, encoder_hidden_states=embeds,
                                  added_cond_kwargs={"text_embeds": pooled, "time_ids": time_ids}).sample
            loss = torch.nn.functional.mse_loss(prediction.float(), noise.float(), reduction="mean") / accumulation
            scaler.scale(loss).backward()
        scaler.step(optimizer)
        scaler.update()
        optimizer.zero_grad()
        step += 1
        if step % settings["checkpointEvery"] == 0 or step == steps:
            save_checkpoint(job, torch, peft, unet, optimizer, settings, step)
        job.status("running", 0.05 + 0.9 * step / steps, "학습 %d/%d 단계" % (step, steps))
    job.check_cancel()
    return write_adapter(job, diffusers, peft, unet, settings, samples, folder)


def finish(job, assets, adapter=None):
    result = {"version": 1, "jobID": job.id,
              "assets": [{"path": os.path.relpath(path, job.folder), "kind": kind} for path, kind in assets]}
    if adapter is not None:
        result["adapterPath"] = adapter
    if job.checkpoint is not None:
        result["checkpointPath"] = job.checkpoint
    write_json(os.path.join(job.folder, "result.json"), result)
    job.status("completed", 1.0, "완료")


def run(job):
    operation = job.request.get("operation")
    if operation not in ("image", "inpaint", "train", "video_inpaint"):
        raise JobFailure("지원하지 않는 작업입니다.")
    job.status("running", 0.0, "준비")
    job.check_cancel()
    folder = job.output_folder()
    if operation == "train":
        adapter = train_adapter(job, folder)
        job.check_cancel()
        finish(job, [], adapter)
        return
    if operation == "video_inpaint":
        movie = sibling_module("video_inpaint").fill_range(job, sys.modules[__name__], folder)
        job.check_cancel()
        finish(job, [(movie, "video")])
        return
    if model_class(job.request.get("modelPath", "")) == TEST_PATTERN:
        paths = draw_test_pattern(job, folder)
    else:
        paths = generate_with_diffusers(job, folder)
    job.check_cancel()
    finish(job, [(path, "image") for path in paths])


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
