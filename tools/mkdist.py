#!/usr/bin/env python3
"""The release archives (make dist).

    tools/mkdist.py --data build/data --linux build-dist --windows build-win [--web build-web] --out build/dist

writes korvaden-VERSION-windows-x64.zip and korvaden-VERSION-linux-x86_64.tar.gz,
and with --web korvaden-VERSION-web.zip, the browser's site as any static
host serves it (every file its files.json lists, and its licences),
each unpacking into one folder of the files a player copies into the game's
directory: the program (fully stripped), KORVADEN.PAK, the three message
files, README.TXT and LEEME.TXT with DOS line ends, and the licences of what
is built in. Both archives take the same data files, from --data; each
program and its licences come from its own build (BUILD/korvaden[.exe],
BUILD/deps/prefix/licences). The archives are reproducible: fixed times
(the last commit's, or SOURCE_DATE_EPOCH; also the one in the Windows
program's header), names in a fixed order, no owners.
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


def stripped(path, strip, when):
    """The program without its symbols and debugging information (a copy;
    the build keeps its own). The MinGW strip writes a new time into the
    Windows program's header unless SOURCE_DATE_EPOCH names one."""
    out = path + ".stripped"
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(when))
    subprocess.run([strip, "--strip-all", "-o", out, path], check=True, env=env)
    data = read(out)
    os.remove(out)
    return data


def highest_glibc(path):
    """The highest GLIBC_ version that the program's symbols name ("2.34")."""
    out = subprocess.run(["readelf", "--version-info", "--wide", path], capture_output=True, text=True,
                         check=True).stdout
    found = sorted({tuple(int(n) for n in v.split(".")) for v in re.findall(r"\bGLIBC_([0-9]+(?:\.[0-9]+)+)\b", out)})
    if not found:
        sys.exit("mkdist: %s names no glibc version" % path)
    return ".".join(str(n) for n in found[-1])


def readme(name, glibc):
    text = dos_text(os.path.join(ROOT, "data", "readme", name))
    if b"@GLIBC@" not in text:
        sys.exit("mkdist: data/readme/%s does not name the glibc" % name)
    return text.replace(b"@GLIBC@", glibc.encode())


def contents(data, program_name, program_bytes, licences, glibc):
    files = [(program_name, program_bytes, 0o755), ("KORVADEN.PAK", read(os.path.join(data, "KORVADEN.PAK")), 0o644)]
    files += [(m, read(os.path.join(data, m)), 0o644) for m in MESSAGES]
    files += [("README.TXT", readme("README.TXT", glibc), 0o644), ("LEEME.TXT", readme("LEEME.TXT", glibc), 0o644)]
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


def licences_of(build):
    """The licence texts of what the program of `build` has linked in, and the font's."""
    found = [("Terminus-font.txt", os.path.join(ROOT, "data", "font", "LICENSE-Terminus.txt"))]
    place = os.path.join(build, "deps", "prefix", "licences")
    found += [(name, os.path.join(place, name)) for name in sorted(os.listdir(place))]
    return found


def site_contents(web_build):
    """The files of the browser's site as files.json lists them, and the
    licences of what its program has linked in."""
    import json
    site = os.path.join(web_build, "site")
    listing = json.loads(read(os.path.join(site, "files.json")).decode("utf-8"))
    files = [(name, read(os.path.join(site, name)), 0o644) for name in listing["files"] + ["files.json"]]
    files += [("LICENCES/" + name, read(path), 0o644) for name, path in sorted(licences_of(web_build))]
    return files


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--data", required=True)
    p.add_argument("--linux", required=True)
    p.add_argument("--windows", required=True)
    p.add_argument("--web")
    p.add_argument("--out", required=True)
    a = p.parse_args()
    v = version()
    when = release_time()
    os.makedirs(a.out, exist_ok=True)
    linux_program = os.path.join(a.linux, "korvaden")
    # Both READMEs tell the glibc the Linux program needs.
    glibc = highest_glibc(linux_program)

    exe = stripped(os.path.join(a.windows, "korvaden.exe"), "x86_64-w64-mingw32-strip", when)
    folder = "korvaden-%s-windows-x64" % v
    write_zip(os.path.join(a.out, folder + ".zip"), folder,
              contents(a.data, "korvaden.exe", exe, licences_of(a.windows), glibc), when)

    elf = stripped(linux_program, "strip", when)
    folder = "korvaden-%s-linux-x86_64" % v
    write_tar_gz(os.path.join(a.out, folder + ".tar.gz"), folder,
                 contents(a.data, "korvaden", elf, licences_of(a.linux), glibc), when)
    if a.web:
        folder = "korvaden-%s-web" % v
        write_zip(os.path.join(a.out, folder + ".zip"), folder, site_contents(a.web), when)
    for name in sorted(os.listdir(a.out)):
        print(os.path.join(a.out, name))


if __name__ == "__main__":
    main()
