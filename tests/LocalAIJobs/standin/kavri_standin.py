"""What the stand-in runtime shares: the test's settings and the log of what the worker asked for.

Both files lie beside this module in the test's virtual environment: "kavri_standin.json"
({"cuda": true} makes CUDA available) and "kavri_standin.log", one JSON object a line.
"""

import json
import os

_FOLDER = os.path.dirname(os.path.abspath(__file__))


def settings():
    try:
        with open(os.path.join(_FOLDER, "kavri_standin.json"), "r", encoding="utf-8") as handle:
            return json.load(handle)
    except OSError:
        return {}


def record(event, **values):
    values["event"] = event
    with open(os.path.join(_FOLDER, "kavri_standin.log"), "a", encoding="utf-8") as handle:
        handle.write(json.dumps(values, sort_keys=True) + "\n")
