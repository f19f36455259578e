"""A stand-in for peft: the adapter's configuration and its state as the stand-in UNet keeps them."""


class LoraConfig:
    def __init__(self, r, lora_alpha, init_lora_weights=True, target_modules=None):
        self.r, self.lora_alpha, self.init_lora_weights, self.target_modules = r, lora_alpha, init_lora_weights, target_modules


def get_peft_model_state_dict(unet):
    return {"updates": [p.updates for p in unet.lora]}


def set_peft_model_state_dict(unet, state):
    for parameter, updates in zip(unet.lora, state["updates"]):
        parameter.updates = updates
