"""A stand-in for PyTorch: tensors carry a shape, a device and a type but no numbers, so that the
worker's training and generation code runs end to end in a test without the real library."""

import contextlib
import json
import types

import kavri_standin

float16 = "float16"
float32 = "float32"
int64 = "int64"


class Tensor:
    def __init__(self, shape, device="cpu", dtype=float32, value=0.0, requires_grad=False):
        self.shape = tuple(shape)
        self.device = device
        self.dtype = dtype
        self.value = value
        self.requires_grad = requires_grad
        self.updates = 0

    def _like(self, **changes):
        values = dict(shape=self.shape, device=self.device, dtype=self.dtype, value=self.value)
        values.update(changes)
        return Tensor(**values)

    @property
    def data(self):
        return self

    @data.setter
    def data(self, other):
        self.dtype, self.device = other.dtype, other.device

    def to(self, *arguments, device=None, dtype=None):
        for argument in arguments:
            if argument in (float16, float32, int64):
                dtype = argument
            else:
                device = argument
        return self._like(device=device or self.device, dtype=dtype or self.dtype)

    def float(self):
        return self._like(dtype=float32)

    def long(self):
        return self._like(dtype=int64)

    def permute(self, *order):
        return self._like(shape=[self.shape[i] for i in order])

    def unsqueeze(self, axis):
        shape = list(self.shape)
        shape.insert(axis, 1)
        return self._like(shape=shape)

    def __mul__(self, other):
        return self._like(value=self.value * (other.value if isinstance(other, Tensor) else other))

    __rmul__ = __mul__

    def __truediv__(self, other):
        return self._like(value=self.value / other)

    def backward(self):
        kavri_standin.record("backward")

    def item(self):
        return self.value


class Generator:
    def __init__(self, device="cpu"):
        self.device = device
        self.seed = None

    def manual_seed(self, seed):
        self.seed = int(seed)
        return self


def _cuda_available():
    return bool(kavri_standin.settings().get("cuda"))


cuda = types.SimpleNamespace(is_available=_cuda_available)


def from_numpy(array):
    kavri_standin.record("picture", shape=list(array.shape), low=float(array.min()), high=float(array.max()))
    return Tensor(array.shape)


def tensor(rows, device="cpu", dtype=float32):
    return Tensor((len(rows), len(rows[0])), device=device, dtype=dtype)


def randn(shape, generator=None, device="cpu", dtype=float32):
    return Tensor(shape, device=device, dtype=dtype)


def randint(low, high, size, generator=None, device="cpu"):
    return Tensor(size, device=device, dtype=int64)


@contextlib.contextmanager
def no_grad():
    yield


@contextlib.contextmanager
def autocast(device_type, dtype=None, enabled=True):
    kavri_standin.record("autocast", device=device_type, dtype=dtype, enabled=enabled)
    yield


def _mse_loss(prediction, target, reduction="mean"):
    return Tensor((), value=1.0)


nn = types.SimpleNamespace(functional=types.SimpleNamespace(mse_loss=_mse_loss))


class _AdamW:
    def __init__(self, parameters, lr):
        self.parameters = list(parameters)
        self.steps = 0
        kavri_standin.record("optimizer", lr=lr, parameters=len(self.parameters),
                             dtypes=sorted({p.dtype for p in self.parameters}))

    def step(self):
        self.steps += 1
        for parameter in self.parameters:
            parameter.updates += 1
        kavri_standin.record("step", steps=self.steps)

    def zero_grad(self):
        pass

    def state_dict(self):
        return {"steps": self.steps}

    def load_state_dict(self, state):
        self.steps = state["steps"]


optim = types.SimpleNamespace(AdamW=_AdamW)


class _GradScaler:
    """Records how the worker scales its loss; a disabled scaler passes everything through, as the real one does."""

    def __init__(self, device="cuda", enabled=True):
        self.enabled = enabled
        kavri_standin.record("scaler", device=device, enabled=enabled)

    def scale(self, loss):
        if self.enabled:
            kavri_standin.record("scaled loss")
        return loss

    def step(self, optimizer):
        if self.enabled:
            kavri_standin.record("scaled step")
        optimizer.step()

    def update(self):
        pass


amp = types.SimpleNamespace(GradScaler=_GradScaler)


def save(value, path):
    with open(path, "w", encoding="utf-8") as handle:
        json.dump(value, handle)


def load(path, map_location=None, weights_only=False):
    kavri_standin.record("load", weights_only=weights_only)
    with open(path, "r", encoding="utf-8") as handle:
        return json.load(handle)
