#!/usr/bin/env python3
"""Builds the release archives twice and checks them (CI).

    tools/check_dist.py BUILD [MAKE_VARIABLE=VALUE ...]

runs `make dist` with the variables given (e.g. SANITIZE=1 JOBS=6), keeps
the archives, runs it again a second later, and checks:
  - the two runs wrote the same bytes, and the Windows program's header
    holds the release time, not the time of the run;
  - each archive holds exactly the files a player copies, and each licence
    file is one that /UNINSTALL knows;
  - KORVADEN.PAK and the message files are those of BUILD/data, byte for byte;
  - README.TXT and LEEME.TXT have DOS line ends, no line over 79 columns, and
    name the glibc the Linux program needs;
  - both programs are fully stripped; the Windows one needs no DLL besides
    Windows' own; the Linux one needs nothing but glibc, none of it newer
    than GLIBC_MAX, loads X11 and Wayland itself, prints only its own
    message where there is no desktop, and (when BUILD has the end-to-end
    runner, and Xvfb is there) shows the screen in a real window.
Every fault found is printed; the exit code is 1 when there was one.
"""
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import mkdist  # noqa: E402  (the same version and release time)

GLIBC_MAX = (2, 35)
GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1", "ld-linux-x86-64.so.2"}
DATA = ["KORVADEN.PAK"] + mkdist.MESSAGES
LICENCES = {"Terminus-font.txt", "SDL2.txt", "libpng.txt", "zlib.txt", "gcc-runtime.txt"}
faults = []


def fault(text):
    faults.append(text)
    print("check_dist: " + text, file=sys.stderr)


def run_make(variables):
    subprocess.run(["make", "--no-print-directory", "dist"] + variables, cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def read_zip(path):
    with zipfile.ZipFile(path) as z:
        return {i.filename: (z.read(i), (i.external_attr >> 16) & 0o777) for i in z.infolist()}


def read_tar(path):
    out = {}
    with tarfile.open(path) as t:
        for m in t.getmembers():
            name = m.name + ("/" if m.isdir() else "")
            out[name] = (t.extractfile(m).read() if m.isfile() else b"", m.mode)
    return out


def uninstalled_licences():
    text = open(os.path.join(ROOT, "src", "shell", "mirtalon.cpp"), encoding="utf-8").read()
    m = re.search(r"licence_files\[\] = \{([^}]*)\}", text)
    return set(re.findall(r'"([^"]+)"', m.group(1))) if m else set()


def check_files(label, files, folder, program, licences, data_dir):
    expected = {folder + "/", folder + "/LICENCES/"}
    expected |= {folder + "/" + n for n in [program, "README.TXT", "LEEME.TXT"] + DATA}
    expected |= {folder + "/LICENCES/" + n for n in licences}
    got_licences = {n[len(folder + "/LICENCES/"):] for n in files if n.startswith(folder + "/LICENCES/")} - {""}
    missing = sorted(expected - set(files))
    extra = sorted(n for n in set(files) - expected if not n.startswith(folder + "/LICENCES/"))
    if missing:
        fault("%s lacks %s" % (label, ", ".join(missing)))
    if extra:
        fault("%s has more than it should: %s" % (label, ", ".join(extra)))
    known = uninstalled_licences()
    for n in sorted(got_licences):
        if n not in known:
            fault("%s: /UNINSTALL does not know LICENCES/%s" % (label, n))
        elif not files[folder + "/LICENCES/" + n][0].strip():
            fault("%s: LICENCES/%s is empty" % (label, n))
    for n in DATA:
        built = open(os.path.join(data_dir, n), "rb").read()
        if files.get(folder + "/" + n, (None,))[0] != built:
            fault("%s: %s is not the one just built in %s" % (label, n, data_dir))
    entry = files.get(folder + "/" + program)
    if entry and entry[1] != 0o755:
        fault("%s: %s has mode %o" % (label, program, entry[1]))


def check_readmes(label, files, folder, glibc):
    for n in ["README.TXT", "LEEME.TXT"]:
        data = files.get(folder + "/" + n, (b"",))[0]
        if b"\n" in data.replace(b"\r\n", b"") or b"\r" in data.replace(b"\r\n", b""):
            fault("%s: %s has line ends other than CR LF" % (label, n))
        for number, line in enumerate(data.decode("utf-8", "replace").split("\r\n"), 1):
            if len(line) > 79:
                fault("%s: %s line %d is %d columns long" % (label, n, number, len(line)))
        if b"@" in data:
            fault("%s: %s has a placeholder left" % (label, n))
        if ("glibc %s " % glibc).encode() not in data:
            fault("%s: %s does not say glibc %s" % (label, n, glibc))


def check_windows_program(exe, when):
    # The COFF header after the PE signature: machine, sections, time stamp,
    # symbol table, number of symbols.
    pe = int.from_bytes(exe[0x3C:0x40], "little")
    if exe[:2] != b"MZ" or exe[pe:pe + 4] != b"PE\0\0":
        fault("korvaden.exe is no Windows program")
        return
    stamp = int.from_bytes(exe[pe + 8:pe + 12], "little")
    symbols = int.from_bytes(exe[pe + 16:pe + 20], "little")
    if stamp != when:
        fault("korvaden.exe's header has the time %d, not the release time %d" % (stamp, when))
    if symbols:
        fault("korvaden.exe keeps %d symbols" % symbols)
    with tempfile.NamedTemporaryFile(suffix=".exe") as f:
        f.write(exe)
        f.flush()
        out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", "-h", f.name], capture_output=True, text=True,
                             check=True).stdout
    if ".debug" in out:
        fault("korvaden.exe keeps debugging information")
    for dll in re.findall(r"DLL Name: (\S+)", out):
        if re.match(r"(?i)(lib.*|sdl2|zlib1)\.dll$", dll):
            fault("korvaden.exe needs %s" % dll)


def glibc_version(text):
    return tuple(int(n) for n in text.split("."))


def check_linux_program(path):
    dynamic = subprocess.run(["readelf", "-d", "-S", "-W", path], capture_output=True, text=True, check=True).stdout
    for library in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic):
        if library not in GLIBC_LIBRARIES:
            fault("korvaden needs %s" % library)
    if re.search(r"\]\s+\.(symtab|debug_\w+)\s", dynamic):
        fault("korvaden keeps symbols or debugging information")
    glibc = mkdist.highest_glibc(path)
    if glibc_version(glibc) > GLIBC_MAX:
        fault("korvaden needs glibc %s, more than %s" % (glibc, ".".join(map(str, GLIBC_MAX))))
    data = open(path, "rb").read()
    for library in [b"libX11.so.6", b"libwayland-client.so.0"]:
        if library not in data:
            fault("korvaden does not load %s" % library.decode())
    return glibc


def check_no_desktop(folder):
    """The program where there is no desktop: its own message, nothing else."""
    env = {"PATH": "/usr/bin:/bin", "HOME": folder}
    with open(os.path.join(folder, "KORVADEN.CFG"), "wb") as f:
        f.write(b"ENGLISH.MSG\r\n")
    r = subprocess.run(["./korvaden"], cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    os.remove(os.path.join(folder, "KORVADEN.CFG"))
    if r.returncode != 3 or r.stderr or b"640x480" not in r.stdout:
        fault("with no desktop korvaden ended with %d, printing %r and %r" % (r.returncode, r.stdout, r.stderr))


def check_real_window(build, program):
    runner = os.path.join(build, "e2etests")
    if not os.path.exists(runner) or not shutil.which("Xvfb"):
        print("check_dist: no real window tried (no %s or no Xvfb)" % runner)
        return
    env = dict(os.environ, KOR_TEST_PROGRAM=os.path.abspath(program))
    r = subprocess.run([runner, "--gtest_brief=1", "--gtest_filter=RealWindow.TheWindowShowsTheScreenScaledAtAnySize"],
                       env=env, capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        fault("korvaden does not show the screen in a real window:\n" + r.stdout[-3000:] + r.stderr[-2000:])


def check_site(files, folder, data_dir):
    """The browser's site: every file its files.json lists and nothing
    else but the licences, the data files those just built, a program."""
    import json
    listing = files.get(folder + "/files.json")
    if not listing:
        fault("the web zip has no files.json")
        return
    listed = json.loads(listing[0].decode("utf-8"))["files"]
    expected = {folder + "/" + n for n in listed + ["files.json"]}
    names = {n for n in files if not n.endswith("/")}
    missing = sorted(expected - names)
    extra = sorted(n for n in names - expected if not n.startswith(folder + "/LICENCES/"))
    if missing or extra:
        fault("the web zip: missing %s, extra %s" % (missing, extra))
    for name in DATA:
        have = files.get(folder + "/" + name)
        if not have or have[0] != open(os.path.join(data_dir, name), "rb").read():
            fault("the web zip's %s is not the one just built" % name)
    for name in ("korvaden.js", "korvaden.wasm", "index.html", "sw.js", "manifest.webmanifest"):
        if folder + "/" + name not in files:
            fault("the web zip has no %s" % name)
    wasm = files.get(folder + "/korvaden.wasm", (b"",))[0]
    if not wasm.startswith(b"\0asm"):
        fault("the web zip's korvaden.wasm is no WebAssembly module")


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: tools/check_dist.py BUILD [MAKE_VARIABLE=VALUE ...]")
    build = os.path.join(ROOT, sys.argv[1]) if not os.path.isabs(sys.argv[1]) else sys.argv[1]
    variables = sys.argv[2:]
    version = mkdist.version()
    when = mkdist.release_time()
    out = os.path.join(ROOT, "build", "dist")
    names = ["korvaden-%s-windows-x64.zip" % version, "korvaden-%s-linux-x86_64.tar.gz" % version,
             "korvaden-%s-web.zip" % version]

    started = time.monotonic()
    run_make(variables)
    first = {n: open(os.path.join(out, n), "rb").read() for n in names}
    # A time of the run written anywhere shows as a difference.
    time.sleep(max(0.0, 1.1 - (time.monotonic() - started)))
    run_make(variables)
    for n in names:
        if open(os.path.join(out, n), "rb").read() != first[n]:
            fault("%s differs from one run of make dist to the next" % n)

    data_dir = os.path.join(build, "data")
    zip_files = read_zip(os.path.join(out, names[0]))
    tar_files = read_tar(os.path.join(out, names[1]))
    win_folder, linux_folder = names[0][:-4], names[1][:-7]
    check_files("the zip", zip_files, win_folder, "korvaden.exe", LICENCES | {"mingw-w64.txt"}, data_dir)
    check_files("the tar.gz", tar_files, linux_folder, "korvaden", LICENCES, data_dir)
    check_windows_program(zip_files.get(win_folder + "/korvaden.exe", (b"",))[0], when)
    check_site(read_zip(os.path.join(out, names[2])), names[2][:-4], data_dir)

    with tempfile.TemporaryDirectory() as unpacked:
        with tarfile.open(fileobj=io.BytesIO(first[names[1]])) as t:
            t.extractall(unpacked, filter="data")
        folder = os.path.join(unpacked, linux_folder)
        program = os.path.join(folder, "korvaden")
        glibc = check_linux_program(program)
        check_readmes("the zip", zip_files, win_folder, glibc)
        check_readmes("the tar.gz", tar_files, linux_folder, glibc)
        check_no_desktop(folder)
        check_real_window(build, program)
    if faults:
        sys.exit(1)
    print("check_dist: the three archives as they should be (the Linux program needs glibc %s)" % glibc)


if __name__ == "__main__":
    main()
