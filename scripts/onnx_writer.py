"""The ONNX protobuf, written by hand with the Python standard library alone: the messages and
fields the converters of the on-device networks (tflite_to_onnx.py, tfjs_to_onnx.py) need."""

import struct


def _varint(v):
    out = bytearray()
    v &= (1 << 64) - 1
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def _key(field, wire):
    return _varint(field << 3 | wire)


def pb_int(field, v):
    return _key(field, 0) + _varint(v)


def pb_bytes(field, b):
    if isinstance(b, str):
        b = b.encode("utf-8")
    return _key(field, 2) + _varint(len(b)) + b


def pb_float(field, f):
    return _key(field, 5) + struct.pack("<f", f)


def attr_int(name, v):
    return pb_bytes(1, name) + pb_int(3, v) + pb_int(20, 2)


def attr_float(name, v):
    return pb_bytes(1, name) + pb_float(2, v) + pb_int(20, 1)


def attr_string(name, v):
    return pb_bytes(1, name) + pb_bytes(4, v) + pb_int(20, 3)


def attr_ints(name, vs):
    return pb_bytes(1, name) + b"".join(pb_int(8, v) for v in vs) + pb_int(20, 7)


def onnx_node(op, inputs, outputs, name, attrs=()):
    m = b"".join(pb_bytes(1, i) for i in inputs) + b"".join(pb_bytes(2, o) for o in outputs)
    m += pb_bytes(3, name) + pb_bytes(4, op)
    m += b"".join(pb_bytes(5, a) for a in attrs)
    return m


def onnx_tensor(name, dims, values, data_type=1):
    fmt = {1: "f", 7: "q"}[data_type]
    m = b"".join(pb_int(1, d) for d in dims) + pb_int(2, data_type) + pb_bytes(8, name)
    return m + pb_bytes(9, struct.pack("<%d%s" % (len(values), fmt), *values))


def onnx_value_info(name, dims):
    shape = b"".join(pb_bytes(1, pb_int(1, d)) for d in dims)
    tensor_type = pb_int(1, 1) + pb_bytes(2, shape)
    return pb_bytes(1, name) + pb_bytes(2, pb_bytes(1, tensor_type))


def onnx_model(nodes, initializers, inputs, outputs, opset=14, graph_name="segmentation", producer="kavri-tflite-to-onnx"):
    graph = b"".join(pb_bytes(1, n) for n in nodes) + pb_bytes(2, graph_name)
    graph += b"".join(pb_bytes(5, t) for t in initializers)
    graph += b"".join(pb_bytes(11, v) for v in inputs) + b"".join(pb_bytes(12, v) for v in outputs)
    opset_id = pb_bytes(1, "") + pb_int(2, opset)
    return pb_int(1, 8) + pb_bytes(2, producer) + pb_bytes(7, graph) + pb_bytes(8, opset_id)
