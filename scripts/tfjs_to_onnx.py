#!/usr/bin/env python3
"""Converts an on-device network from a TensorFlow.js graph model to ONNX for OpenCV's DNN module.

Reads the graph model's JSON (the TensorFlow graph and the manifest of its weights) and its weights
file, and writes the ONNX protobuf by hand (onnx_writer.py), so that it needs nothing beyond the
Python standard library. Float weights stored as float16 are widened to float32. Constant
subgraphs (the shapes of reshapes) are folded. Convolutions, pools and resizes of the graph work on
NHWC tensors between transposes to and from NCHW; each becomes its ONNX operator on NCHW and the
transposes that then meet and cancel are dropped, biases and explicit paddings folded into the
operator they feed. Only the operator kinds of the converted networks (the NanoDet object
detector, the MoveNet pose network's layers up to its heads) are known; any other stops the
conversion. The graph's input is named "input"; its outputs are named by OUTPUT_NAMES (comma
separated, in the order of the graph's Identity outputs, Identity, Identity_1, ...), each taken as
the NCHW grid the network computes it as, before the reshapes and transposes that lay it out in
rows. An output name written NAME=NODE is instead the value of the graph's node NODE, and only what
the named nodes need is converted (a network's own decoding after its heads is left out). A graph
whose input has free sizes is given INPUT_SHAPE (NHWC, comma separated), the input's type cast away
(the ONNX input takes the values as floats).

    tfjs_to_onnx.py MODEL.json WEIGHTS.bin OUTPUT.onnx OUTPUT_NAMES [INPUT_SHAPE]
"""

import base64
import json
import math
import re
import struct
import sys

from onnx_writer import attr_float, attr_int, attr_ints, attr_string, onnx_model, onnx_node, onnx_tensor, onnx_value_info
from tflite_to_onnx import permute

TO_NCHW, TO_NHWC = [0, 3, 1, 2], [0, 2, 3, 1]


class ConversionError(Exception):
    pass


def read_weights(manifest, data):
    """The weights of the manifest's groups, in order, as flat lists of numbers by name."""
    values, offset = {}, 0
    for group in manifest:
        for w in group["weights"]:
            count = math.prod(w["shape"]) if w["shape"] else 1
            quantization = (w.get("quantization") or {}).get("dtype")
            if quantization == "float16":
                fmt, size = "e", 2
            elif quantization is not None:
                raise ConversionError("unsupported weight quantization %s" % quantization)
            elif w["dtype"] == "float32":
                fmt, size = "f", 4
            elif w["dtype"] == "int32":
                fmt, size = "i", 4
            else:
                raise ConversionError("unsupported weight type %s" % w["dtype"])
            values[w["name"]] = (list(w["shape"]), list(struct.unpack_from("<%d%s" % (count, fmt), data, offset)))
            offset += count * size
    if offset != len(data):
        raise ConversionError("the weights file holds %d bytes, the manifest names %d" % (len(data), offset))
    return values


class Node:
    def __init__(self, op, inputs, outputs, attrs=None):
        self.op, self.inputs, self.outputs, self.attrs = op, list(inputs), list(outputs), dict(attrs or {})


class Converter:
    def __init__(self, graph, weights, output_names, input_shape=None):
        self.graph_nodes = graph["modelTopology"]["node"]
        self.given_input_shape = input_shape
        self.weights = weights
        self.output_names = output_names
        self.constants = {}   # TensorFlow value name -> (shape, values)
        self.alias = {}       # TensorFlow value name -> ONNX value name
        self.shapes = {}      # ONNX value name -> shape
        self.nodes, self.initializers = [], {}
        self.counter = 0

    # ---- values ----

    def fresh(self, stem):
        self.counter += 1
        return "%s_%d" % (re.sub(r"[^A-Za-z0-9_]", "_", stem), self.counter)

    def value(self, tf_name):
        name = tf_name if ":" in tf_name else tf_name + ":0"
        if name in self.alias:
            return self.alias[name]
        raise ConversionError("value %s is used before it is made" % tf_name)

    def const(self, tf_name):
        name = tf_name if ":" in tf_name else tf_name + ":0"
        return self.constants.get(name)

    def define(self, tf_name, onnx_name, shape, index=0):
        self.alias["%s:%d" % (tf_name, index)] = onnx_name
        self.shapes[onnx_name] = list(shape)

    def initializer(self, stem, dims, values, data_type=1):
        name = self.fresh(stem)
        self.initializers[name] = (list(dims), list(values), data_type)
        return name

    def emit(self, op, inputs, shape, attrs=None, stem=None):
        out = self.fresh(stem or op)
        self.nodes.append(Node(op, inputs, [out], attrs))
        self.shapes[out] = list(shape)
        return out

    def transpose(self, x, perm):
        shape = self.shapes[x]
        return self.emit("Transpose", [x], [shape[p] for p in perm], {"perm": ("ints", perm)})

    # ---- operators ----

    def fold(self, node, ins):
        """The constant result of an operator of constants, or None when it is not one."""
        op = node["op"]
        consts = [self.const(i) for i in ins]
        if any(c is None for c in consts):
            return None
        if op == "Identity":
            return consts[0]
        if op in ("Add", "AddV2", "Sub", "Mul"):
            (sa, a), (sb, b) = consts
            if len(b) == 1:
                b = b * len(a)
            if len(a) == 1:
                a, sa = a * len(b), sb
            if len(a) != len(b):
                raise ConversionError("%s of constants of shapes %s and %s" % (op, sa, sb))
            f = {"Add": lambda x, y: x + y, "AddV2": lambda x, y: x + y, "Sub": lambda x, y: x - y,
                 "Mul": lambda x, y: x * y}[op]
            return sa, [f(x, y) for x, y in zip(a, b)]
        if op == "Cast":
            return consts[0]
        if op == "Reshape":
            (_, values), (_, target) = consts
            return [int(t) for t in target], values
        if op == "Pack":
            return [len(consts)], [v for _, values in consts for v in values]
        if op == "StridedSlice":
            return self.sliced_constant(node, consts)
        if op == "SparseToDense":
            (_, indices), (_, shape), (_, values), (_, default) = consts
            if len(shape) != 1:
                raise ConversionError("SparseToDense to a shape of rank %d" % len(shape))
            dense = default * shape[0]
            for k, i in enumerate(indices):
                dense[i] = values[k if len(values) > 1 else 0]
            return list(shape), dense
        raise ConversionError("unsupported operator %s of constants" % op)

    @staticmethod
    def sliced_constant(node, consts):
        """A strided slice of a constant list (the shapes the graph computes), as TensorFlow takes it."""
        (shape, values), (_, begin), (_, end), (_, step) = consts
        if len(shape) != 1 or len(begin) != 1:
            raise ConversionError("strided slice %s of a constant of rank %d" % (node["name"], len(shape)))
        attr = node.get("attr", {})
        mask = {k: int(attr.get(k, {}).get("i", 0)) for k in ("begin_mask", "end_mask", "shrink_axis_mask")}
        n = len(values)
        b, e, st = begin[0], end[0], step[0]
        if mask["shrink_axis_mask"] & 1:
            return [], [values[b]]
        b = (0 if st > 0 else n - 1) if mask["begin_mask"] & 1 else b
        e = (n if st > 0 else -n - 1) if mask["end_mask"] & 1 else e
        part = values[slice(b, e, st)]
        return [len(part)], part

    def convert_node(self, node):
        op, name = node["op"], node["name"]
        ins = [i for i in node.get("input", []) if not i.startswith("^")]
        attr = node.get("attr", {})
        if op == "Const":
            if name not in self.weights:
                raise ConversionError("constant %s has no weights" % name)
            self.constants[name + ":0"] = self.weights[name]
            return
        if op == "Placeholder":
            dims = [int(d.get("size", -1)) for d in attr["shape"]["shape"]["dim"]]
            if self.given_input_shape:
                if len(self.given_input_shape) != len(dims):
                    raise ConversionError("the input has rank %d, the shape given rank %d" % (len(dims), len(self.given_input_shape)))
                dims = list(self.given_input_shape)
            if any(d < 1 for d in dims):
                raise ConversionError("the input has free sizes %s; give its shape" % dims)
            if self.given_input_shape:
                # The ONNX input is NCHW, as the runners take pictures; the graph sees it NHWC.
                self.input_shape = [dims[p] for p in TO_NCHW]
                self.shapes["input"] = list(self.input_shape)
                self.define(name, self.transpose("input", TO_NHWC), dims)
            else:
                self.define(name, "input", dims)
                self.input_shape = dims
            return
        folded = self.fold(node, ins)
        if folded is not None:
            self.constants[name + ":0"] = folded
            return
        if op == "Shape":
            self.constants[name + ":0"] = ([len(self.shapes[self.value(ins[0])])], list(self.shapes[self.value(ins[0])]))
            return
        if op in ("Identity", "Cast"):
            x = self.value(ins[0])
            self.define(name, x, self.shapes[x])
            return
        x = self.value(ins[0])
        shape = self.shapes[x]
        if op in ("Pad", "PadV2"):
            _, pairs = self.const(ins[1])
            rank = len(shape)
            begins, ends = pairs[0::2], pairs[1::2]
            inputs = [x, self.initializer("pads", [2 * rank], begins + ends, data_type=7)]
            if op == "PadV2":
                inputs.append(self.initializer("value", [], self.const(ins[2])[1]))
            out_shape = [s + b + e for s, b, e in zip(shape, begins, ends)]
            self.define(name, self.emit("Pad", inputs, out_shape, {"mode": ("string", "constant")}), out_shape)
        elif op == "Transpose":
            perm = self.const(ins[1])[1]
            self.define(name, self.transpose(x, perm), [shape[p] for p in perm])
        elif op in ("Conv2D", "MaxPool", "_FusedConv2D", "DepthwiseConv2dNative", "FusedDepthwiseConv2dNative"):
            self.nhwc_window(node, op, x, ins, attr)
        elif op in ("Sub", "Mul") and self.const(ins[1]) is not None:
            # A constant subtracted is a constant added (the fast runner adds and multiplies).
            dims, values = self.const(ins[1])
            values = [-v for v in values] if op == "Sub" else values
            if len(dims) == len(shape) and all(d == 1 for d in dims[:-1]):
                dims = [dims[-1]]  # one value per channel of an NHWC tensor
            b = self.initializer("const", dims, values)
            self.define(name, self.emit("Add" if op == "Sub" else "Mul", [x, b], shape), shape)
        elif op in ("Add", "AddV2"):
            other = self.const(ins[1])
            if other is not None:
                dims, values = other
                b = self.initializer("const", dims, values)
            else:
                b = self.value(ins[1])
            self.define(name, self.emit("Add", [x, b], shape), shape)
        elif op == "LeakyRelu":
            # As a PRelu of one slope along the second axis (the channels of an NCHW tensor): the
            # runners' fast kernels take that, and any tensor broadcasts it the same.
            slope = self.initializer("slope", [shape[1]] + [1] * (len(shape) - 2), [attr["alpha"]["f"]] * shape[1])
            self.define(name, self.emit("PRelu", [x, slope], shape), shape)
        elif op == "Sigmoid":
            self.define(name, self.emit("Sigmoid", [x], shape), shape)
        elif op == "ConcatV2":
            axis = self.const(ins[-1])[1][0]
            parts = [self.value(i) for i in ins[:-1]]
            if axis < 0:
                axis += len(shape)
            out_shape = list(shape)
            out_shape[axis] = sum(self.shapes[p][axis] for p in parts)
            self.define(name, self.emit("Concat", parts, out_shape, {"axis": ("int", axis)}), out_shape)
        elif op == "ResizeBilinear":
            size = self.const(ins[1])[1]
            align = attr.get("align_corners", {}).get("b", False)
            half = attr.get("half_pixel_centers", {}).get("b", False)
            mode = "align_corners" if align else ("half_pixel" if half else "asymmetric")
            nchw = self.transpose(x, TO_NCHW)
            n, c = self.shapes[nchw][0], self.shapes[nchw][1]
            sizes = self.initializer("sizes", [4], [n, c, size[0], size[1]], data_type=7)
            roi, scales = self.initializer("roi", [0], []), self.initializer("scales", [0], [])
            resized = self.emit("Resize", [nchw, roi, scales, sizes], [n, c, size[0], size[1]],
                                {"mode": ("string", "linear"), "coordinate_transformation_mode": ("string", mode)})
            self.define(name, self.transpose(resized, TO_NHWC), [n, size[0], size[1], c])
        elif op == "SplitV":
            sizes, axis = self.const(ins[1])[1], self.const(ins[2])[1][0]
            if axis < 0:
                axis += len(shape)
            start = 0
            for k, size in enumerate(sizes):
                out_shape = list(shape)
                out_shape[axis] = size
                inputs = [x, self.initializer("starts", [1], [start], 7), self.initializer("ends", [1], [start + size], 7),
                          self.initializer("axes", [1], [axis], 7)]
                self.define(name, self.emit("Slice", inputs, out_shape), out_shape, index=k)
                start += size
        elif op == "Reshape":
            target = list(self.const(ins[1])[1])
            if -1 in target:
                known = math.prod(t for t in target if t != -1)
                target[target.index(-1)] = math.prod(shape) // known
            shape_name = self.initializer("shape", [len(target)], target, data_type=7)
            self.define(name, self.emit("Reshape", [x, shape_name], target), target)
        else:
            raise ConversionError("unsupported operator %s" % op)

    def nhwc_window(self, node, op, x, ins, attr):
        """A convolution or pool over an NHWC tensor: its ONNX operator on NCHW between transposes."""
        if attr.get("data_format", {}).get("s", "") not in ("", "TkhXQw=="):  # "NHWC" in Base64
            raise ConversionError("%s with a layout other than NHWC" % node["name"])
        padding = attr.get("padding", {}).get("s")
        if padding not in ("VkFMSUQ=", "U0FNRQ=="):  # "VALID", "SAME"
            raise ConversionError("%s with a padding other than VALID or SAME" % node["name"])
        if padding == "U0FNRQ==" and op == "MaxPool":
            raise ConversionError("%s: a max pool with SAME padding" % node["name"])
        strides = [int(s) for s in attr["strides"]["list"]["i"]][1:3]
        nchw = self.transpose(x, TO_NCHW)
        n, c, h, w = self.shapes[nchw]
        if op != "MaxPool":
            dilations = [int(d) for d in attr.get("dilations", {}).get("list", {}).get("i", ["1"] * 4)][1:3]
            f_shape, f_values = self.const(ins[1])
            kh, kw, cin, cout = f_shape
            depthwise = op in ("DepthwiseConv2dNative", "FusedDepthwiseConv2dNative")
            if cin != c:
                raise ConversionError("grouped convolution %s" % node["name"])
            if depthwise:
                # A filter of kh × kw × channels × multiplier: one group per input channel.
                group, cout = cin, cin * cout
                weights = self.initializer("w", [cout, 1, kh, kw], permute(f_values, f_shape, [2, 3, 0, 1])[0])
            else:
                group = 1
                weights = self.initializer("w", [cout, cin, kh, kw], permute(f_values, f_shape, [3, 2, 0, 1])[0])
            pads = [0, 0, 0, 0]
            if padding == "U0FNRQ==":
                # SAME: the output is the input's size over the stride; TensorFlow pads the end with the odd one.
                for axis, size, k in ((0, h, kh), (1, w, kw)):
                    out = -(-size // strides[axis])
                    total = max((out - 1) * strides[axis] + (k - 1) * dilations[axis] + 1 - size, 0)
                    pads[axis], pads[axis + 2] = total // 2, total - total // 2
            attrs = {"kernel_shape": ("ints", [kh, kw]), "strides": ("ints", strides), "dilations": ("ints", dilations),
                     "pads": ("ints", pads), "group": ("int", group)}
            oh = (h + pads[0] + pads[2] - (kh - 1) * dilations[0] - 1) // strides[0] + 1
            ow = (w + pads[1] + pads[3] - (kw - 1) * dilations[1] - 1) // strides[1] + 1
            fused = [base64.b64decode(f).decode() for f in attr.get("fused_ops", {}).get("list", {}).get("s", [])]
            inputs = [nchw, weights]
            if fused[:1] == ["BiasAdd"]:
                inputs.append(self.initializer("b", [cout], self.const(ins[2])[1]))
                fused = fused[1:]
            out = self.emit("Conv", inputs, [n, cout, oh, ow], attrs)
            for f in fused:
                if f == "Relu":
                    out = self.emit("Relu", [out], self.shapes[out])
                elif f == "Relu6":
                    # OpenCV's importer takes Clip's limits as attributes only (its ReLU6 layer).
                    out = self.emit("Clip", [out], self.shapes[out], {"min": ("float", 0.0), "max": ("float", 6.0)})
                else:
                    raise ConversionError("%s fuses %s" % (node["name"], f))
        else:
            kh, kw = [int(k) for k in attr["ksize"]["list"]["i"]][1:3]
            oh, ow = (h - kh) // strides[0] + 1, (w - kw) // strides[1] + 1
            out = self.emit("MaxPool", [nchw], [n, c, oh, ow], {"kernel_shape": ("ints", [kh, kw]), "strides": ("ints", strides),
                                                                "pads": ("ints", [0, 0, 0, 0])})
        self.define(node["name"], self.transpose(out, TO_NHWC), [n, oh, ow, self.shapes[out][1]])

    # ---- simplification ----

    def consumers(self):
        used = {}
        for node in self.nodes:
            for i in node.inputs:
                used.setdefault(i, []).append(node)
        return used

    def producer(self):
        return {o: node for node in self.nodes for o in node.outputs}

    def rename(self, old, new):
        for node in self.nodes:
            node.inputs = [new if i == old else i for i in node.inputs]
        self.outputs = [new if o == old else o for o in self.outputs]

    def simplify(self):
        changed = True
        while changed:
            changed = (self.merge_transposes() or self.sink_channel_additions() or self.fold_biases() or self.fold_paddings() or
                       self.split_sliced_convolutions())
            self.drop_unused()

    def merge_transposes(self):
        """A transpose of a transpose becomes one transpose of the first one's input, or none."""
        made = self.producer()
        for node in self.nodes:
            if node.op != "Transpose":
                continue
            first = made.get(node.inputs[0])
            if first is None or first.op != "Transpose":
                continue
            p1, p2 = first.attrs["perm"][1], node.attrs["perm"][1]
            perm = [p1[p] for p in p2]
            if perm == list(range(len(perm))) and node.outputs[0] not in self.outputs:
                self.rename(node.outputs[0], first.inputs[0])
                node.inputs = []
            else:
                node.inputs = [first.inputs[0]]
                node.attrs["perm"] = ("ints", perm)
            return True
        return False

    def sink_channel_additions(self):
        """The addition (or product) of one constant per channel to a transpose to NHWC moves before
        it, where the transpose can meet the next one."""
        made, used = self.producer(), self.consumers()
        for k, node in enumerate(self.nodes):
            if node.op not in ("Add", "Mul") or node.inputs[1] not in self.initializers:
                continue
            dims, values, data_type = self.initializers[node.inputs[1]]
            trans = made.get(node.inputs[0])
            if trans is None or trans.op != "Transpose" or trans.attrs["perm"][1] != TO_NHWC or len(dims) > 1:
                continue
            if len(used[trans.outputs[0]]) != 1 or trans.outputs[0] in self.outputs:
                continue
            moved = trans.outputs[0]
            node.inputs = [trans.inputs[0], self.initializer("const", [dims[0], 1, 1] if dims else [], values, data_type)]
            trans.inputs, trans.outputs, node.outputs = [moved], node.outputs, [moved]
            self.shapes[moved] = self.shapes[node.inputs[0]]
            position = self.nodes.index(trans)
            self.nodes[position], self.nodes[k] = node, trans
            return True
        return False

    def fold_biases(self):
        """A convolution whose only use is the addition of one constant per channel takes it as its bias."""
        made, used = self.producer(), self.consumers()
        for node in self.nodes:
            if node.op != "Add" or node.inputs[1] not in self.initializers:
                continue
            conv = made.get(node.inputs[0])
            dims, values, _ = self.initializers[node.inputs[1]]
            if conv is None or conv.op != "Conv" or len(conv.inputs) != 2 or len(used[conv.outputs[0]]) != 1:
                continue
            if conv.outputs[0] in self.outputs or len(values) != self.shapes[conv.outputs[0]][1]:
                continue
            if len(dims) != 3 or dims[1:] != [1, 1]:
                continue
            conv.inputs.append(self.initializer("b", [len(values)], values))
            self.rename(node.outputs[0], conv.outputs[0])
            node.inputs = []
            return True
        return False

    def fold_paddings(self):
        """An explicit padding of the spatial axes only used by a convolution (zeros) or a max pool
        (minus infinity) becomes that operator's own padding."""
        made, used = self.producer(), self.consumers()
        for node in self.nodes:
            if node.op not in ("Conv", "MaxPool"):
                continue
            pad = made.get(node.inputs[0])
            if pad is None or pad.op != "Pad" or len(used[pad.outputs[0]]) != 1:
                continue
            pads = self.initializers[pad.inputs[1]][1]
            value = self.initializers[pad.inputs[2]][1][0] if len(pad.inputs) > 2 else 0.0
            if pads[0:2] != [0, 0] or pads[4:6] != [0, 0]:
                continue
            if value != (0.0 if node.op == "Conv" else -math.inf):
                continue
            own = node.attrs["pads"][1]
            node.attrs["pads"] = ("ints", [own[0] + pads[2], own[1] + pads[3], own[2] + pads[6], own[3] + pads[7]])
            node.inputs[0] = pad.inputs[0]
            return True
        return False

    def split_sliced_convolutions(self):
        """A convolution whose output is only sliced along its channels becomes one convolution per slice."""
        made, used = self.producer(), self.consumers()
        for conv in self.nodes:
            if conv.op != "Conv" or len(conv.inputs) != 3 or conv.outputs[0] in self.outputs:
                continue
            slices = used.get(conv.outputs[0], [])
            if not slices or any(n.op != "Slice" or self.initializers[n.inputs[3]][1] != [1] for n in slices):
                continue
            (w_dims, w_values, _), (_, b_values, _) = self.initializers[conv.inputs[1]], self.initializers[conv.inputs[2]]
            per_output = len(w_values) // w_dims[0]
            position = self.nodes.index(conv)
            for n in slices:
                start, end = self.initializers[n.inputs[1]][1][0], self.initializers[n.inputs[2]][1][0]
                w = self.initializer("w", [end - start] + w_dims[1:], w_values[start * per_output:end * per_output])
                b = self.initializer("b", [end - start], b_values[start:end])
                n.op, n.inputs, n.attrs = "Conv", [conv.inputs[0], w, b], dict(conv.attrs)
                self.nodes.remove(n)
                self.nodes.insert(position + 1, n)
            conv.inputs = []
            return True
        return False

    def outputs_as_grids(self):
        """Each output is taken before the reshapes and transposes that only lay it out as rows:
        the NCHW grid (1 × channels × rows × columns) the network computes it as."""
        for k, value in enumerate(self.outputs):
            while True:
                made, used = self.producer(), self.consumers()
                node = made.get(value)
                if node is None or node.op not in ("Reshape", "Transpose") or len(used.get(node.inputs[0], [])) != 1:
                    break
                value = node.inputs[0]
            self.outputs[k] = value
        self.drop_unused()

    def drop_unused(self):
        while True:
            used = self.consumers()
            keep = [n for n in self.nodes if n.inputs and (any(o in used for o in n.outputs) or
                                                          any(o in self.outputs for o in n.outputs))]
            if len(keep) == len(self.nodes):
                break
            self.nodes = keep
        needed = {i for n in self.nodes for i in n.inputs}
        self.initializers = {k: v for k, v in self.initializers.items() if k in needed}

    # ---- the whole graph ----

    def needed_nodes(self, names):
        """The graph's nodes that the named nodes are made from, in the graph's order."""
        by_name = {n["name"]: n for n in self.graph_nodes}
        needed, stack = set(), list(names)
        while stack:
            name = stack.pop().lstrip("^").split(":")[0]
            if name in needed:
                continue
            if name not in by_name:
                raise ConversionError("the graph has no node %s" % name)
            needed.add(name)
            stack.extend(by_name[name].get("input", []))
        return [n for n in self.graph_nodes if n["name"] in needed]

    def convert(self):
        named = [o.split("=", 1) for o in self.output_names]
        if all(len(o) == 2 for o in named):
            self.output_names = [o[0] for o in named]
            for node in self.needed_nodes([o[1] for o in named]):
                self.convert_node(node)
            self.outputs = [self.value(o[1]) for o in named]
        else:
            for node in self.graph_nodes:
                self.convert_node(node)
            identities = sorted((n["name"] for n in self.graph_nodes if n["op"] == "Identity" and re.fullmatch(r"Identity(_\d+)?", n["name"])),
                                key=lambda s: int(s.split("_")[1]) if "_" in s else 0)
            if len(identities) != len(self.output_names):
                raise ConversionError("the graph has %d outputs, %d names were given" % (len(identities), len(self.output_names)))
            self.outputs = [self.value(i) for i in identities]
        self.simplify()
        self.outputs_as_grids()
        made = self.producer()
        for value, name in zip(list(self.outputs), self.output_names):
            made[value].outputs = [name]
            self.shapes[name] = self.shapes[value]
            self.rename(value, name)
        return self.encode()

    def encode(self):
        def attribute(key, kind_value):
            kind, v = kind_value
            return {"int": attr_int, "float": attr_float, "string": attr_string, "ints": attr_ints}[kind](key, v)

        nodes = [onnx_node(n.op, n.inputs, n.outputs, self.fresh(n.op), [attribute(k, v) for k, v in n.attrs.items()])
                 for n in self.nodes]
        tensors = [onnx_tensor(name, dims, values, data_type) for name, (dims, values, data_type) in self.initializers.items()]
        inputs = [onnx_value_info("input", self.input_shape)]
        outputs = [onnx_value_info(name, self.shapes[name]) for name in self.output_names]
        return onnx_model(nodes, tensors, inputs, outputs, graph_name="detection", producer="kavri-tfjs-to-onnx")


def main(argv):
    if len(argv) not in (5, 6):
        sys.stderr.write(__doc__)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            graph = json.load(f)
        with open(argv[2], "rb") as f:
            data = f.read()
        weights = read_weights(graph["weightsManifest"], data)
        input_shape = [int(d) for d in argv[5].split(",")] if len(argv) == 6 else None
        model = Converter(graph, weights, argv[4].split(","), input_shape).convert()
    except (ConversionError, struct.error, IndexError, KeyError, TypeError, ValueError) as e:
        sys.stderr.write("tfjs_to_onnx: %s\n" % e)
        return 1
    with open(argv[3], "wb") as f:
        f.write(model)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
