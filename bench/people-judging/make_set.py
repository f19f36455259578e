#!/usr/bin/python3
"""Builds the judging set of the people benches from Debian and npm packages.

The marks are the marks-*.json files named after OUT_DIR, or else those beside this script: one object per file,
the key a picture's name, each value

  {"package": "name=version" | "npm:name@version", "path": "/usr/share/..." | "dir/in/the/package",
   "kind": "people" | "none",
   "note": "...", "size": [w, h], "pdf_image": n (optional),
   "persons": [{"box": [x0, y0, x1, y1], "required": true | false, "note": "..."}]}

With `pdf_image`, `path` is a PDF in the package and the picture is its n-th JPEG (DCTDecode) image stream,
counted from 0 in the order the streams stand in the file.

`size` is the size of the picture as built: the packaged file turned upright by its orientation tag and, when
its longer side is over 2560 pixels, scaled down (Lanczos) so that it is 2560. Boxes are in those pixels, x right,
y down, x1 and y1 exclusive. A person is `required` when their box is at least a tenth of the picture's height and at
least half of them is in view.

A Debian package's path is where the package installs the file; an npm package's path is inside the package as
published (the tarball's top folder left out).

usage: make_set.py OUT_DIR [MARKS.json ...]
                                 writes OUT_DIR/pics/<name>.png and OUT_DIR/boxes.json
  PKG_CACHE   where the packages are downloaded and unpacked (default OUT_DIR/packages). Nothing is installed.
Needs apt-get (after apt-get update), dpkg-deb, npm, tar and python3-pil.
"""
import glob
import io
import json
import os
import re
import subprocess
import sys

from PIL import Image, ImageOps

LONGEST = 2560


def unpacked(cache, package):
    name, _, version = package.partition("=")
    root = os.path.join(cache, "x", name)
    if os.path.isdir(root):
        return root
    debs = glob.glob(os.path.join(cache, name + "_*.deb"))
    if not debs:
        if subprocess.call(["apt-get", "download", package], cwd=cache) != 0:
            subprocess.check_call(["apt-get", "download", name], cwd=cache)
        debs = glob.glob(os.path.join(cache, name + "_*.deb"))
    part = root + ".part"
    os.makedirs(part, exist_ok=True)
    subprocess.check_call(["dpkg-deb", "-x", debs[0], part])
    os.rename(part, root)
    return root


NPM_PACKAGE = re.compile(r"npm:((?:@[a-z0-9][a-z0-9._~-]*/)?[a-z0-9][a-z0-9._~-]*)"
                         r"@([0-9]+\.[0-9]+\.[0-9]+[0-9A-Za-z.+-]*)")


def unpacked_npm(cache, package):
    """Fetches an npm package's tarball with `npm pack` and unpacks it; nothing of it is run."""
    m = NPM_PACKAGE.fullmatch(package)
    if not m:
        sys.exit("%s: not an npm package name and exact version" % package)
    name, version = m.groups()
    folder = os.path.join(cache, "npm")
    root = os.path.join(folder, "%s-%s" % (name.lstrip("@").replace("/", "-"), version))
    if os.path.isdir(root):
        return root
    os.makedirs(folder, exist_ok=True)
    tarball = root + ".tgz"
    if not os.path.isfile(tarball):
        out = subprocess.check_output(["npm", "pack", "--json", "--ignore-scripts", "%s@%s" % (name, version)],
                                      cwd=folder)
        tarball = os.path.join(folder, json.loads(out)[0]["filename"])
    part = root + ".part"
    os.makedirs(part, exist_ok=True)
    subprocess.check_call(["tar", "-xzf", tarball, "-C", part, "--strip-components=1", "--no-same-owner",
                           "--no-same-permissions"])
    os.rename(part, root)
    return root


def source(cache, row):
    if row["package"].startswith("npm:"):
        root = os.path.realpath(unpacked_npm(cache, row["package"]))
        src = os.path.realpath(os.path.join(root, row["path"]))
        if os.path.commonpath([root, src]) != root:
            sys.exit("%s: %s is outside the package" % (row["package"], row["path"]))
        return src, "npm:" + row["package"][len("npm:"):].rpartition("@")[0]
    return (os.path.join(unpacked(cache, row["package"]), row["path"].lstrip("/")),
            row["package"].split("=")[0])


def pdf_jpeg(path, index):
    """The index-th DCTDecode stream of the PDF at path that holds a JPEG, as bytes."""
    data = open(path, "rb").read()
    found = 0
    for m in re.finditer(rb"/Filter\s*(?:\[\s*)?/DCTDecode", data):
        start = data.find(b"stream", m.end())
        if start < 0:
            continue
        start += 6
        if data[start:start + 2] == b"\r\n":
            start += 2
        elif data[start:start + 1] in (b"\n", b"\r"):
            start += 1
        end = data.find(b"endstream", start)
        if end < 0 or not data.startswith(b"\xff\xd8", start):
            continue
        if found == index:
            return data[start:end]
        found += 1
    sys.exit("%s: has no JPEG stream %d" % (path, index))


def built(path, pdf_image=None):
    src = path if pdf_image is None else io.BytesIO(pdf_jpeg(path, pdf_image))
    im = ImageOps.exif_transpose(Image.open(src)).convert("RGB")
    longer = max(im.size)
    if longer > LONGEST:
        s = LONGEST / longer
        im = im.resize((max(1, round(im.width * s)), max(1, round(im.height * s))), Image.LANCZOS)
    return im


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.abspath(sys.argv[1])
    cache = os.path.abspath(os.environ.get("PKG_CACHE", os.path.join(out, "packages")))
    os.makedirs(os.path.join(cache, "x"), exist_ok=True)
    os.makedirs(os.path.join(out, "pics"), exist_ok=True)
    marks = {}
    files = [os.path.abspath(f) for f in sys.argv[2:]] or sorted(glob.glob(os.path.join(here, "marks-*.json")))
    for f in files:
        for name, row in json.load(open(f)).items():
            if name in marks:
                sys.exit("%s: %s is marked twice" % (f, name))
            marks[name] = row
    boxes, bad = {}, 0
    for name, row in sorted(marks.items()):
        if not name.replace("_", "").replace("-", "").isalnum():
            sys.exit("%s: not a plain name" % name)
        src, origin = source(cache, row)
        im = built(src, row.get("pdf_image"))
        if list(im.size) != list(row["size"]):
            print("SIZE DIFFERS", name, im.size, row["size"])
            bad += 1
        im.save(os.path.join(out, "pics", name + ".png"))
        boxes[name] = {"size": list(im.size), "origin": origin + ":" + row["path"] +
                       ("" if row.get("pdf_image") is None else " image %d" % row["pdf_image"]),
                       "kind": row["kind"], "made": "real", "note": row.get("note", ""),
                       "persons": row.get("persons", [])}
    json.dump(boxes, open(os.path.join(out, "boxes.json"), "w"), indent=1, sort_keys=True)
    people = sum(1 for r in boxes.values() if any(p["required"] for p in r["persons"]))
    print("pictures %d, with required people %d, without people %d" %
          (len(boxes), people, sum(1 for r in boxes.values() if r["kind"] == "none")))
    sys.exit(1 if bad else 0)


main()
