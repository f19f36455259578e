def convert_state_dict_to_diffusers(state):
    return dict(state)
