#!/usr/bin/env python3
"""Converts the on-device networks from TensorFlow Lite to ONNX for OpenCV's DNN module.

Reads the .tflite flatbuffer tables directly and writes the ONNX protobuf by hand, so that it needs
nothing beyond the Python standard library. Activations become NCHW; float16 weights behind
DEQUANTIZE operators (stored sparse behind DENSIFY, too) are widened to float32 and folded into the initialisers. Only the operator
kinds of the shipped networks (person segmentation, face detection, face landmarks, pose detection, pose landmarks) are known; any other stops the
conversion. The graph's input is named "input"; its outputs are named by OUTPUT_NAMES (comma
separated, in the network's order), "segmentation" for a single output when none are given.

    tflite_to_onnx.py INPUT.tflite OUTPUT.onnx [OUTPUT_NAMES]
"""

import struct
import sys

from onnx_writer import (attr_float, attr_int, attr_ints, attr_string, onnx_model, onnx_node, onnx_tensor,
                         onnx_value_info)

# TensorFlow Lite builtin operator codes used by the network.
ADD, AVERAGE_POOL_2D, CONV_2D, DEPTHWISE_CONV_2D, DEQUANTIZE = 0, 1, 3, 4, 6
LOGISTIC, MUL, RELU, RESIZE_BILINEAR, CUSTOM, HARD_SWISH = 14, 18, 19, 23, 32, 117
CONCATENATION, MAX_POOL_2D, RESHAPE, PAD, PRELU = 2, 17, 22, 34, 54
DEPTH_TO_SPACE, DENSIFY = 5, 124
TRANSPOSE_CONV_BIAS = "Convolution2DTransposeBias"

FLOAT32, FLOAT16, INT32 = 0, 1, 2
DIMENSION_DENSE, DIMENSION_SPARSE_CSR = 0, 1
INDEX_FORMATS = {1: "i", 2: "H", 3: "B"}  # SparseIndexVector: Int32Vector, Uint16Vector, Uint8Vector
PADDING_SAME, PADDING_VALID = 0, 1
ACT_NONE, ACT_RELU, ACT_RELU_N1_TO_1, ACT_RELU6 = 0, 1, 2, 3


class ConversionError(Exception):
    pass


class Table:
    """A flatbuffer table: fields by their index in the schema."""

    def __init__(self, buf, pos):
        self.buf, self.pos = buf, pos
        self.vtable = pos - struct.unpack_from("<i", buf, pos)[0]
        self.vsize = struct.unpack_from("<H", buf, self.vtable)[0]

    def _offset(self, field):
        slot = 4 + 2 * field
        if slot >= self.vsize:
            return 0
        return struct.unpack_from("<H", self.buf, self.vtable + slot)[0]

    def has(self, field):
        return self._offset(field) != 0

    def scalar(self, field, fmt, default=0):
        off = self._offset(field)
        return struct.unpack_from("<" + fmt, self.buf, self.pos + off)[0] if off else default

    def _target(self, field):
        off = self._offset(field)
        if not off:
            return None
        p = self.pos + off
        return p + struct.unpack_from("<I", self.buf, p)[0]

    def table(self, field):
        t = self._target(field)
        return Table(self.buf, t) if t is not None else None

    def string(self, field):
        t = self._target(field)
        if t is None:
            return None
        n = struct.unpack_from("<I", self.buf, t)[0]
        return bytes(self.buf[t + 4:t + 4 + n]).decode("utf-8")

    def vector(self, field, fmt):
        t = self._target(field)
        if t is None:
            return []
        n = struct.unpack_from("<I", self.buf, t)[0]
        return list(struct.unpack_from("<%d%s" % (n, fmt), self.buf, t + 4))

    def bytes(self, field):
        t = self._target(field)
        if t is None:
            return b""
        n = struct.unpack_from("<I", self.buf, t)[0]
        return bytes(self.buf[t + 4:t + 4 + n])

    def tables(self, field):
        t = self._target(field)
        if t is None:
            return []
        n = struct.unpack_from("<I", self.buf, t)[0]
        out = []
        for i in range(n):
            p = t + 4 + 4 * i
            out.append(Table(self.buf, p + struct.unpack_from("<I", self.buf, p)[0]))
        return out


# ---- conversion ----

def permute(values, shape, order):
    """Values of a row-major array of `shape`, rearranged so that output axis k is input axis order[k]."""
    out_shape = [shape[a] for a in order]
    strides = [1] * len(shape)
    for i in range(len(shape) - 2, -1, -1):
        strides[i] = strides[i + 1] * shape[i + 1]
    out = []

    def walk(axis, base):
        if axis == len(order):
            out.append(values[base])
            return
        s = strides[order[axis]]
        for i in range(out_shape[axis]):
            walk(axis + 1, base + i * s)

    walk(0, 0)
    return out, out_shape


def same_padding(size, kernel, stride, dilation=1):
    out = (size + stride - 1) // stride
    total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
    return total // 2, total - total // 2


class Converter:
    def __init__(self, data, output_names=("segmentation",)):
        self.buf = memoryview(data)
        self.output_names = list(output_names)
        model = Table(self.buf, struct.unpack_from("<I", self.buf, 0)[0])
        self.opcodes = []
        for oc in model.tables(1):
            code = max(oc.scalar(0, "b"), oc.scalar(3, "i"))
            self.opcodes.append((code, oc.string(1)))
        self.buffers = [b.bytes(0) for b in model.tables(4)]
        subgraphs = model.tables(2)
        if len(subgraphs) != 1:
            raise ConversionError("expected one subgraph, found %d" % len(subgraphs))
        g = subgraphs[0]
        self.tensors = []
        for t in g.tables(0):
            self.tensors.append({"shape": t.vector(0, "i"), "type": t.scalar(1, "b"), "buffer": t.scalar(2, "I"),
                                 "name": t.string(3) or "t", "sparsity": t.table(6)})
        self.inputs, self.outputs, self.operators = g.vector(1, "i"), g.vector(2, "i"), g.tables(3)
        self.constants = {}  # tensor index -> list of float values (NHWC / tflite layout)
        self.nodes, self.initializers = [], []
        self.counter = 0

    def name(self, index):
        # The graph's ends get fixed names, which the application feeds and reads.
        if index == self.inputs[0]:
            return "input"
        if index in self.outputs:
            position = self.outputs.index(index)
            if position < len(self.output_names):
                return self.output_names[position]
        return "t%d" % index

    def fresh(self, stem):
        self.counter += 1
        return "%s_%d" % (stem, self.counter)

    def constant(self, index):
        if index in self.constants:
            return self.constants[index]
        t = self.tensors[index]
        raw = self.buffers[t["buffer"]] if t["buffer"] < len(self.buffers) else b""
        if not raw:
            return None
        if t["type"] == FLOAT32:
            values = list(struct.unpack("<%df" % (len(raw) // 4), raw))
        elif t["type"] == FLOAT16:
            values = list(struct.unpack("<%de" % (len(raw) // 2), raw))
        elif t["type"] == INT32:
            values = list(struct.unpack("<%di" % (len(raw) // 4), raw))
        else:
            raise ConversionError("unsupported constant type %d" % t["type"])
        self.constants[index] = values
        return values

    def densified(self, index):
        """The dense values of a constant stored sparse: each dimension is dense or compressed (CSR),
        walked in the tensor's own order."""
        t = self.tensors[index]
        sparsity, values = t["sparsity"], self.constant(index)
        if sparsity is None or values is None:
            raise ConversionError("DENSIFY of a tensor without sparse constant values")
        shape, rank = t["shape"], len(t["shape"])
        if sparsity.vector(0, "i") != list(range(rank)) or sparsity.vector(1, "i"):
            raise ConversionError("DENSIFY with a traversal order or blocks is not supported")
        levels = []
        for d in sparsity.tables(2):
            if d.scalar(0, "b") == DIMENSION_DENSE:
                levels.append((d.scalar(1, "i"), None, None))
                continue
            formats = (INDEX_FORMATS.get(d.scalar(2, "B")), INDEX_FORMATS.get(d.scalar(4, "B")))
            if None in formats:
                raise ConversionError("DENSIFY with an unknown index vector")
            levels.append((0, d.table(3).vector(0, formats[0]), d.table(5).vector(0, formats[1])))
        if len(levels) != rank:
            raise ConversionError("DENSIFY with %d dimension records for rank %d" % (len(levels), rank))
        strides = [1] * rank
        for a in range(rank - 2, -1, -1):
            strides[a] = strides[a + 1] * shape[a + 1]
        dense = [0.0] * (strides[0] * shape[0])

        def walk(level, position, offset):
            if level == rank:
                dense[offset] = values[position]
                return
            size, segments, indices = levels[level]
            if segments is None:
                for i in range(size):
                    walk(level + 1, position * size + i, offset + i * strides[level])
            else:
                for j in range(segments[position], segments[position + 1]):
                    walk(level + 1, j, offset + indices[j] * strides[level])

        walk(0, 0, 0)
        return dense

    def add_initializer(self, stem, dims, values, data_type=1):
        name = self.fresh(stem)
        self.initializers.append(onnx_tensor(name, dims, values, data_type))
        return name

    def emit(self, op, inputs, outputs, attrs=()):
        self.nodes.append(onnx_node(op, inputs, outputs, self.fresh(op), attrs))

    def activation(self, fused, value, output):
        if fused == ACT_NONE:
            return value
        if fused == ACT_RELU:
            self.emit("Relu", [value], [output])
        elif fused == ACT_RELU6:
            # OpenCV's importer takes Clip's limits as attributes only (its ReLU6 layer).
            self.emit("Clip", [value], [output], [attr_float("min", 0.0), attr_float("max", 6.0)])
        else:
            raise ConversionError("unsupported fused activation %d" % fused)
        return output

    def with_activation(self, fused, op, inputs, out_index, attrs=()):
        final = self.name(out_index)
        pre = final if fused == ACT_NONE else self.fresh("pre")
        self.emit(op, inputs, [pre], attrs)
        self.activation(fused, pre, final)

    def nchw(self, shape):
        return [shape[0], shape[3], shape[1], shape[2]] if len(shape) == 4 else shape

    def operand(self, index, like_channels):
        """An activation's name, or a constant broadcast the NCHW way."""
        values = self.constant(index)
        if values is None:
            return self.name(index)
        shape = self.tensors[index]["shape"]
        if len(values) == 1:
            return self.add_initializer("scalar", [], values)
        if len(shape) == 4:
            values, dims = permute(values, shape, [0, 3, 1, 2])
            return self.add_initializer("const", dims, values)
        if len(values) == like_channels:
            return self.add_initializer("const", [like_channels, 1, 1], values)
        raise ConversionError("cannot broadcast constant of shape %s" % shape)

    def convert_op(self, op):
        code, custom = self.opcodes[op.scalar(0, "I")]
        ins, outs = op.vector(1, "i"), op.vector(2, "i")
        opts = op.table(4)
        out = outs[0]
        if code == DENSIFY:
            self.constants[out] = self.densified(ins[0])
            return
        if code == DEQUANTIZE:
            values = self.constant(ins[0])
            if values is None:
                raise ConversionError("DEQUANTIZE of a non-constant tensor")
            self.constants[out] = values
            return
        x_shape = self.tensors[ins[0]]["shape"]
        if code in (CONV_2D, DEPTHWISE_CONV_2D):
            w_shape = self.tensors[ins[1]]["shape"]
            w = self.constant(ins[1])
            stride_w, stride_h = opts.scalar(1, "i", 1), opts.scalar(2, "i", 1)
            padding = opts.scalar(0, "b")
            if code == CONV_2D:
                fused = opts.scalar(3, "b")
                dil_w, dil_h = opts.scalar(4, "i", 1), opts.scalar(5, "i", 1)
                weights, dims = permute(w, w_shape, [0, 3, 1, 2])  # OHWI -> OIHW
                group = 1
            else:
                fused = opts.scalar(4, "b")
                dil_w, dil_h = opts.scalar(5, "i", 1), opts.scalar(6, "i", 1)
                weights, dims = permute(w, w_shape, [3, 0, 1, 2])  # 1HWO -> O1HW
                group = x_shape[3]
            kh, kw = dims[2], dims[3]
            if padding == PADDING_SAME:
                top, bottom = same_padding(x_shape[1], kh, stride_h, dil_h)
                left, right = same_padding(x_shape[2], kw, stride_w, dil_w)
            else:
                top = bottom = left = right = 0
            inputs = [self.name(ins[0]), self.add_initializer("w", dims, weights)]
            if len(ins) > 2 and ins[2] >= 0:
                inputs.append(self.add_initializer("b", [dims[0]], self.constant(ins[2])))
            attrs = [attr_ints("kernel_shape", [kh, kw]), attr_ints("strides", [stride_h, stride_w]),
                     attr_ints("pads", [top, left, bottom, right]), attr_ints("dilations", [dil_h, dil_w]),
                     attr_int("group", group)]
            self.with_activation(fused, "Conv", inputs, out, attrs)
        elif code in (AVERAGE_POOL_2D, MAX_POOL_2D):
            padding, stride_w, stride_h = opts.scalar(0, "b"), opts.scalar(1, "i", 1), opts.scalar(2, "i", 1)
            fw, fh, fused = opts.scalar(3, "i"), opts.scalar(4, "i"), opts.scalar(5, "b")
            if padding == PADDING_SAME:
                top, bottom = same_padding(x_shape[1], fh, stride_h)
                left, right = same_padding(x_shape[2], fw, stride_w)
            else:
                top = bottom = left = right = 0
            attrs = [attr_ints("kernel_shape", [fh, fw]), attr_ints("strides", [stride_h, stride_w]),
                     attr_ints("pads", [top, left, bottom, right])]
            if code == AVERAGE_POOL_2D:
                attrs.append(attr_int("count_include_pad", 0))
            self.with_activation(fused, "AveragePool" if code == AVERAGE_POOL_2D else "MaxPool",
                                 [self.name(ins[0])], out, attrs)
        elif code == PRELU:
            channels = self.tensors[out]["shape"][-1]
            self.emit("PRelu", [self.name(ins[0]), self.operand(ins[1], channels)], [self.name(out)])
        elif code == RESHAPE:
            # A 4-D activation is NCHW here but reshapes in the network's NHWC order.
            source = self.name(ins[0])
            if len(x_shape) == 4:
                source = self.fresh("nhwc")
                self.emit("Transpose", [self.name(ins[0])], [source], [attr_ints("perm", [0, 2, 3, 1])])
            shape = self.add_initializer("shape", [len(self.tensors[out]["shape"])], self.tensors[out]["shape"], data_type=7)
            self.emit("Reshape", [source, shape], [self.name(out)])
        elif code == CONCATENATION:
            axis, fused = opts.scalar(0, "i"), opts.scalar(1, "b")
            rank = len(self.tensors[out]["shape"])
            if axis < 0:
                axis += rank
            if rank == 4:
                axis = [0, 2, 3, 1][axis]
            self.with_activation(fused, "Concat", [self.name(i) for i in ins], out, [attr_int("axis", axis)])
        elif code == PAD:
            pairs = self.constant(ins[1])
            if pairs is None or len(pairs) != 8:
                raise ConversionError("PAD needs constant paddings of a 4-D tensor")
            order = [0, 3, 1, 2]  # NHWC pairs -> NCHW begins, then ends
            pads = [pairs[2 * a] for a in order] + [pairs[2 * a + 1] for a in order]
            self.emit("Pad", [self.name(ins[0]), self.add_initializer("pads", [8], pads, data_type=7)],
                      [self.name(out)], [attr_string("mode", "constant")])
        elif code in (ADD, MUL):
            fused = opts.scalar(0, "b") if opts else ACT_NONE
            channels = self.tensors[out]["shape"][-1]
            inputs = [self.operand(i, channels) for i in ins]
            self.with_activation(fused, "Add" if code == ADD else "Mul", inputs, out)
        elif code == DEPTH_TO_SPACE:
            # TensorFlow's order of the moved channels is ONNX's DCR mode.
            attrs = [attr_int("blocksize", opts.scalar(0, "i")), attr_string("mode", "DCR")]
            self.emit("DepthToSpace", [self.name(ins[0])], [self.name(out)], attrs)
        elif code == RELU:
            self.emit("Relu", [self.name(ins[0])], [self.name(out)])
        elif code == LOGISTIC:
            self.emit("Sigmoid", [self.name(ins[0])], [self.name(out)])
        elif code == HARD_SWISH:
            self.emit("HardSwish", [self.name(ins[0])], [self.name(out)])
        elif code == RESIZE_BILINEAR:
            align, half = bool(opts.scalar(2, "B")), bool(opts.scalar(3, "B"))
            mode = "align_corners" if align else ("half_pixel" if half else "asymmetric")
            sizes = self.add_initializer("sizes", [4], self.nchw(self.tensors[out]["shape"]), data_type=7)
            roi = self.add_initializer("roi", [0], [])
            scales = self.add_initializer("scales", [0], [])
            attrs = [attr_string("mode", "linear"), attr_string("coordinate_transformation_mode", mode)]
            self.emit("Resize", [self.name(ins[0]), roi, scales, sizes], [self.name(out)], attrs)
        elif code == CUSTOM and custom == TRANSPOSE_CONV_BIAS:
            raw = op.bytes(5)
            padding, stride_w, stride_h = struct.unpack_from("<iii", raw, 0)
            w_shape = self.tensors[ins[1]]["shape"]
            weights, dims = permute(self.constant(ins[1]), w_shape, [3, 0, 1, 2])  # OHWI -> IOHW
            kh, kw = dims[2], dims[3]
            out_shape = self.tensors[out]["shape"]
            pads = []
            for size, k, s, o in ((x_shape[1], kh, stride_h, out_shape[1]), (x_shape[2], kw, stride_w, out_shape[2])):
                total = (size - 1) * s + k - o
                if total < 0:
                    raise ConversionError("transpose convolution grows more than its kernel")
                pads.append((total // 2, total - total // 2))
            inputs = [self.name(ins[0]), self.add_initializer("w", dims, weights),
                      self.add_initializer("b", [dims[1]], self.constant(ins[2]))]
            attrs = [attr_ints("kernel_shape", [kh, kw]), attr_ints("strides", [stride_h, stride_w]),
                     attr_ints("pads", [pads[0][0], pads[1][0], pads[0][1], pads[1][1]])]
            self.emit("ConvTranspose", inputs, [self.name(out)], attrs)
        else:
            raise ConversionError("unsupported operator %s" % (custom or code))

    def convert(self):
        for op in self.operators:
            self.convert_op(op)
        inputs = [onnx_value_info(self.name(i), self.nchw(self.tensors[i]["shape"])) for i in self.inputs]
        outputs = [onnx_value_info(self.name(i), self.nchw(self.tensors[i]["shape"])) for i in self.outputs]
        return onnx_model(self.nodes, self.initializers, inputs, outputs)

    def summary(self):
        counts = {}
        for op in self.operators:
            code, custom = self.opcodes[op.scalar(0, "I")]
            key = custom or str(code)
            counts[key] = counts.get(key, 0) + 1
        return counts


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        converter = Converter(data, argv[3].split(",") if len(argv) == 4 else ("segmentation",))
        model = converter.convert()
    except (ConversionError, struct.error, IndexError, KeyError, UnicodeDecodeError) as e:
        sys.stderr.write("tflite_to_onnx: %s\n" % e)
        return 1
    with open(argv[2], "wb") as f:
        f.write(model)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
