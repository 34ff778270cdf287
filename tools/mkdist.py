#!/usr/bin/env python3
"""The release archives (make dist).

    tools/mkdist.py --build build --windows build-win --out build/dist

writes korvaden-VERSION-windows-x64.zip and korvaden-VERSION-linux-x86_64.tar.gz,
each unpacking into one folder of the files a player copies into the game's
directory: the program, KORVADEN.PAK, the three message files, README.TXT and
LEEME.TXT with DOS line ends, and the licences of what is built in. The
archives are reproducible: fixed times (the last commit's, or
SOURCE_DATE_EPOCH), names in a fixed order, no owners.
"""
import argparse
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MESSAGES = ["ESPAÑOL.MSG", "ENGLISH.MSG", "DEUTSCHE.MSG"]


def version():
    text = open(os.path.join(ROOT, "src", "shell", "startup.cpp"), encoding="utf-8").read()
    m = re.search(r'program_version = "([0-9.]+)"', text)
    if not m:
        sys.exit("mkdist: no version in src/shell/startup.cpp")
    return m.group(1)


def release_time():
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], capture_output=True, text=True, check=True)
        return int(out.stdout.strip())
    except (OSError, subprocess.CalledProcessError, ValueError):
        return 946684800  # 2000-01-01


def read(path):
    with open(path, "rb") as f:
        return f.read()


def dos_text(path):
    data = read(path).replace(b"\r\n", b"\n")
    return data.replace(b"\n", b"\r\n")


def stripped(path, strip):
    """The program without its debugging information (a copy; the build keeps its own)."""
    out = path + ".stripped"
    subprocess.run([strip, "--strip-debug", "-o", out, path], check=True)
    data = read(out)
    os.remove(out)
    return data


def contents(build, program_name, program_bytes, licences):
    data = os.path.join(build, "data")
    files = [(program_name, program_bytes, 0o755), ("KORVADEN.PAK", read(os.path.join(data, "KORVADEN.PAK")), 0o644)]
    files += [(m, read(os.path.join(data, m)), 0o644) for m in MESSAGES]
    files += [("README.TXT", dos_text(os.path.join(ROOT, "data", "readme", "README.TXT")), 0o644),
              ("LEEME.TXT", dos_text(os.path.join(ROOT, "data", "readme", "LEEME.TXT")), 0o644)]
    files += [("LICENCES/" + name, dos_text(path), 0o644) for name, path in sorted(licences)]
    return files


def write_zip(path, folder, files, when):
    # Local time in a zip has no zone: the release time in UTC.
    import time
    stamp = time.gmtime(when)[:6]
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        info = zipfile.ZipInfo(folder + "/", stamp)
        info.external_attr = (0o40755 << 16) | 0x10
        info.create_system = 3
        z.writestr(info, b"")
        dirs = sorted({name.rsplit("/", 1)[0] for name, _, _ in files if "/" in name})
        for d in dirs:
            info = zipfile.ZipInfo(folder + "/" + d + "/", stamp)
            info.external_attr = (0o40755 << 16) | 0x10
            info.create_system = 3
            z.writestr(info, b"")
        for name, data, mode in sorted(files):
            info = zipfile.ZipInfo(folder + "/" + name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o100000 | mode) << 16
            info.create_system = 3
            z.writestr(info, data)  # names beyond ASCII get the UTF-8 flag
    with open(path, "wb") as f:
        f.write(buffer.getvalue())


def write_tar_gz(path, folder, files, when):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as t:
        def entry(name, kind, mode, size=0):
            info = tarfile.TarInfo(name)
            info.type = kind
            info.mode = mode
            info.size = size
            info.mtime = when
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            return info
        t.addfile(entry(folder, tarfile.DIRTYPE, 0o755))
        for d in sorted({name.rsplit("/", 1)[0] for name, _, _ in files if "/" in name}):
            t.addfile(entry(folder + "/" + d, tarfile.DIRTYPE, 0o755))
        for name, data, mode in sorted(files):
            t.addfile(entry(folder + "/" + name, tarfile.REGTYPE, mode, len(data)), io.BytesIO(data))
    with open(path, "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=when, compresslevel=9) as g:
            g.write(buffer.getvalue())


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--windows", required=True)
    p.add_argument("--out", required=True)
    a = p.parse_args()
    v = version()
    when = release_time()
    os.makedirs(a.out, exist_ok=True)
    font = ("Terminus-font.txt", os.path.join(ROOT, "data", "font", "LICENSE-Terminus.txt"))

    win_licences = [font]
    lic_dir = os.path.join(a.windows, "deps", "prefix", "licences")
    for name in sorted(os.listdir(lic_dir)):
        win_licences.append((name, os.path.join(lic_dir, name)))
    exe = stripped(os.path.join(a.windows, "korvaden.exe"), "x86_64-w64-mingw32-strip")
    folder = "korvaden-%s-windows-x64" % v
    write_zip(os.path.join(a.out, folder + ".zip"), folder, contents(a.windows, "korvaden.exe", exe, win_licences), when)

    # The Linux program uses the system's SDL2 and libpng; its own font is
    # the one licence to carry.
    elf = stripped(os.path.join(a.build, "korvaden"), "strip")
    folder = "korvaden-%s-linux-x86_64" % v
    write_tar_gz(os.path.join(a.out, folder + ".tar.gz"), folder, contents(a.build, "korvaden", elf, [font]), when)
    for name in sorted(os.listdir(a.out)):
        print(os.path.join(a.out, name))


if __name__ == "__main__":
    main()
