#!/usr/bin/env python3
"""Lays out the browser build's site: the page's own files (web/), the
program's data files, the demo game directory's saved games and the icons,
beside korvaden.js and korvaden.wasm that the build put there already; then
files.json, the list of every file of the site with the site's version,
which the page and the offline cache (sw.js) read.

  mksite.py --web DIR --data DIR --demo DIR --version V --site DIR
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys

DATA_FILES = ["KORVADEN.PAK", "ENGLISH.MSG", "ESPAÑOL.MSG", "DEUTSCHE.MSG"]
PROGRAM_FILES = ["korvaden.js", "korvaden.wasm"]


def copy_if_different(source, target):
    with open(source, "rb") as f:
        data = f.read()
    try:
        with open(target, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target + ".tmp", "wb") as f:
        f.write(data)
    os.replace(target + ".tmp", target)


def main():
    parser = argparse.ArgumentParser()
    for name in ("web", "data", "demo", "version", "site"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    site = args.site
    for name in PROGRAM_FILES:
        if not os.path.isfile(os.path.join(site, name)):
            sys.exit(f"mksite: {name} is not built")
    listed = list(PROGRAM_FILES)
    for name in sorted(os.listdir(args.web)):
        path = os.path.join(args.web, name)
        if os.path.isfile(path):
            copy_if_different(path, os.path.join(site, name))
            listed.append(name)
    for name in DATA_FILES:
        copy_if_different(os.path.join(args.data, name), os.path.join(site, name))
        listed.append(name)
    # The demo's saved games only: the program's own files come from the
    # site itself, as for a picked directory.
    demo = []
    demo_site = os.path.join(site, "demo")
    if os.path.isdir(demo_site):
        shutil.rmtree(demo_site)
    for slot in sorted(os.listdir(args.demo)):
        folder = os.path.join(args.demo, slot)
        if not (os.path.isdir(folder) and slot.startswith("GAME_")):
            continue
        for name in sorted(os.listdir(folder)):
            if os.path.isfile(os.path.join(folder, name)):
                copy_if_different(os.path.join(folder, name), os.path.join(demo_site, slot, name))
                demo.append(f"{slot}/{name}")
                listed.append(f"demo/{slot}/{name}")
    icon_tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mkwebicons.py")
    if os.path.isfile(icon_tool):
        subprocess.run([sys.executable, icon_tool, os.path.join(args.data, "KORVADEN.ICO"), site], check=True)
        for name in sorted(os.listdir(site)):
            if name.startswith("icon-") and name.endswith(".png"):
                listed.append(name)
    digest = hashlib.sha256()
    for name in listed:
        digest.update(name.encode())
        with open(os.path.join(site, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in listed}
    manifest = {"version": f"{args.version}-{digest.hexdigest()[:12]}", "files": listed, "demo": demo, "sizes": sizes}
    text = json.dumps(manifest, indent=1, ensure_ascii=False) + "\n"
    path = os.path.join(site, "files.json")
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
