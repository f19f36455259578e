"""A stand-in for diffusers: pipelines that answer at once. The inpainting pipeline paints the
whole picture magenta (the worker must keep the unmasked part itself); the training pipeline's
parts only count what they are asked."""

import json
import os
import types

import torch
import kavri_standin

from diffusers import utils  # noqa: F401 (the worker reaches it as diffusers.utils)

MAGENTA = (255, 0, 255)


def _require_local(path, local_files_only):
    if not local_files_only:
        raise RuntimeError("the worker must forbid downloads")
    if not os.path.isfile(os.path.join(path, "model_index.json")):
        raise OSError("no model in " + path)


class _Images:
    def __init__(self, images):
        self.images = images


class _GenerationPipeline:
    def __init__(self, path, dtype):
        self.path, self.dtype, self.device, self.adapters = path, dtype, "cpu", []

    def to(self, device):
        self.device = device
        return self

    def load_lora_weights(self, path, adapter_name=None):
        # Like the real library, a name already loaded is refused.
        if adapter_name in self.adapters:
            raise ValueError("Adapter name %s already in use" % adapter_name)
        self.adapters.append(adapter_name)
        kavri_standin.record("lora weights", path=path, name=adapter_name)

    def set_adapters(self, names, adapter_weights=None):
        kavri_standin.record("adapters", names=names, weights=adapter_weights)

    def _run(self, kind, size, generator, num_inference_steps, callback_on_step_end, **values):
        for step in range(num_inference_steps):
            callback_on_step_end(self, step, 0, {})
        kavri_standin.record(kind, seed=generator.seed, generatorDevice=generator.device, device=self.device,
                             dtype=self.dtype, size=list(size), **values)
        from PIL import Image
        return _Images([Image.new("RGB", size, MAGENTA)])


class _InpaintPipeline(_GenerationPipeline):
    def __call__(self, prompt, image, mask_image, strength, width, height, generator, num_inference_steps,
                 callback_on_step_end, negative_prompt=None, guidance_scale=5.0):
        return self._run("inpaint", (width, height), generator, num_inference_steps, callback_on_step_end,
                         prompt=prompt, strength=strength, imageSize=list(image.size), maskSize=list(mask_image.size),
                         maskBox=list(mask_image.getbbox() or ()))


class _TextPipeline(_GenerationPipeline):
    def __call__(self, prompt, width, height, generator, num_inference_steps, callback_on_step_end,
                 negative_prompt=None, guidance_scale=5.0):
        return self._run("image", (width, height), generator, num_inference_steps, callback_on_step_end, prompt=prompt)


class AutoPipelineForInpainting:
    @staticmethod
    def from_pretrained(path, local_files_only=False, torch_dtype=None):
        _require_local(path, local_files_only)
        return _InpaintPipeline(path, torch_dtype)


class AutoPipelineForText2Image:
    @staticmethod
    def from_pretrained(path, local_files_only=False, torch_dtype=None):
        _require_local(path, local_files_only)
        return _TextPipeline(path, torch_dtype)


class _Module:
    def __init__(self, name):
        self.name, self.device, self.dtype = name, "cpu", None

    def requires_grad_(self, flag):
        return self

    def to(self, device, dtype=None):
        self.device = device
        if dtype is not None:
            self.dtype = dtype
        kavri_standin.record("module", name=self.name, device=device, dtype=self.dtype)
        return self


class _UNet(_Module):
    def __init__(self, dtype):
        super().__init__("unet")
        self.dtype = dtype
        self.base = [torch.Tensor((4, 4), dtype=dtype)]
        self.lora = []

    def add_adapter(self, config):
        kavri_standin.record("lora", rank=config.r, alpha=config.lora_alpha, targets=config.target_modules)
        self.lora = [torch.Tensor((config.r, 4), dtype=self.dtype, requires_grad=True) for _ in config.target_modules]

    def parameters(self):
        return self.base + self.lora

    def train(self):
        return self

    def __call__(self, sample, timestep, encoder_hidden_states, added_cond_kwargs):
        return types.SimpleNamespace(sample=torch.Tensor(sample.shape, device=self.device, dtype=self.dtype))


class _VAE(_Module):
    config = types.SimpleNamespace(scaling_factor=0.13025)

    def encode(self, pixels):
        side = pixels.shape[-1] // 8
        sample = lambda generator=None: torch.Tensor((1, 4, side, side), device=self.device, dtype=pixels.dtype)
        return types.SimpleNamespace(latent_dist=types.SimpleNamespace(sample=sample))


class _Scheduler:
    config = types.SimpleNamespace(num_train_timesteps=1000)

    def add_noise(self, latents, noise, timesteps):
        return latents


class DDPMScheduler:
    @staticmethod
    def from_config(config):
        return _Scheduler()


class StableDiffusionXLPipeline:
    def __init__(self, dtype):
        self.unet, self.vae = _UNet(dtype), _VAE("vae")
        self.text_encoder, self.text_encoder_2 = _Module("text_encoder"), _Module("text_encoder_2")
        self.scheduler = _Scheduler()

    @staticmethod
    def from_pretrained(path, torch_dtype=None, local_files_only=False):
        _require_local(path, local_files_only)
        kavri_standin.record("training model", dtype=torch_dtype)
        return StableDiffusionXLPipeline(torch_dtype)

    def encode_prompt(self, prompt, device, num_images_per_prompt, do_classifier_free_guidance):
        kavri_standin.record("prompt", prompt=prompt)
        return (torch.Tensor((1, 77, 2048), device=device), None, torch.Tensor((1, 1280), device=device), None)

    @staticmethod
    def save_lora_weights(save_directory, unet_lora_layers, safe_serialization=True):
        with open(os.path.join(save_directory, "pytorch_lora_weights.safetensors"), "w", encoding="utf-8") as handle:
            json.dump(unet_lora_layers, handle)
