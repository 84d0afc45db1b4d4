"""A build backend for the module (PEP 517): compiles the extension, and the command line's
code for the files it writes, against the libzorbaton that pkg-config finds and puts it
in a wheel with the Python layer. It needs no setuptools and no wheel package, so that
pip install --no-build-isolation works in a plain venv."""

import base64
import hashlib
import os
import shlex
import subprocess
import sys
import sysconfig
import tempfile
import tomllib
import zipfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = ["__init__.py", "__init__.pyi", "__main__.py", "_file.py", "py.typed"]
SYSTEM_LIBDIRS = {"/usr/lib", "/lib", "/usr/lib64", "/usr/lib/" + (sysconfig.get_config_var("MULTIARCH") or "")}


def _pkg_config(*args):
    try:
        return subprocess.run(["pkg-config", *args, "zorbaton"], check=True, capture_output=True,
                              text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError) as e:
        raise RuntimeError("zorbaton: pkg-config finds no libzorbaton: install libzorbaton-dev, or set "
                           "PKG_CONFIG_PATH to the lib/pkgconfig of the prefix it is installed in (%s)" % e)


def _tag():
    python = "cp%d%d" % sys.version_info[:2]
    return "%s-%s-%s" % (python, python, sysconfig.get_platform().replace("-", "_").replace(".", "_"))


# The command line's code for the files zorbaton.open() writes (src/output_rules.h), from
# the source tree, by the folders it includes them as.
ROOT = os.path.dirname(os.path.dirname(HERE))
RULES_ROOTS = {"cli": "app/cli", "shared": "app/shared", "base": "base"}
RULES_SOURCES = ["app/cli/output_to.cpp", "app/cli/command_output.cpp", "app/cli/sticky_rule.cpp",
                 "app/shared/stream.cpp", "app/shared/output_file.cpp", "app/shared/cleanup.cpp",
                 "app/shared/descriptor_name.cpp", "app/shared/platform.cpp", "app/shared/work_threads.cpp"]


def _compile(folder):
    """The extension, built into folder; its file name."""
    name = "_zorbaton" + sysconfig.get_config_var("EXT_SUFFIX")
    libdir = _pkg_config("--variable=libdir")
    # A library outside the system's folders is found from where it lies.
    rpath = [] if libdir in SYSTEM_LIBDIRS else ["-Wl,-rpath," + libdir]
    roots = os.path.join(folder, "roots")
    os.mkdir(roots)
    for link, target in RULES_ROOTS.items():
        os.symlink(os.path.join(ROOT, target), os.path.join(roots, link))
    flags = ["-fPIC", "-O2", "-fvisibility=hidden", "-I" + roots] + shlex.split(_pkg_config("--cflags"))
    objects = []
    for k, source in enumerate([os.path.join(HERE, "src", "output_rules.cpp")] +
                               [os.path.join(ROOT, path) for path in RULES_SOURCES]):
        objects.append(os.path.join(folder, "rules%d.o" % k))
        subprocess.run(shlex.split(os.environ.get("CXX", "c++")) + ["-std=c++20", "-c"] + flags + [source, "-o", objects[-1]],
                       check=True)
    objects.append(os.path.join(folder, "module.o"))
    subprocess.run(shlex.split(sysconfig.get_config_var("CC") or "cc") + ["-c"] + flags +
                   ["-I" + sysconfig.get_paths()["include"], os.path.join(HERE, "src", "_zorbaton.c"), "-o", objects[-1]],
                   check=True)
    command = (shlex.split(os.environ.get("CXX", "c++")) + ["-shared"] + objects + ["-o", os.path.join(folder, name)] +
               shlex.split(_pkg_config("--libs")) + rpath)
    subprocess.run(command, check=True)
    return name


def _program(folder):
    """_program.py, naming the command line of the library's prefix (python3 -m zorbaton
    runs it, and says so where it is not installed there); its path."""
    with open(os.path.join(HERE, "_program.py.in"), encoding="utf-8") as f:
        text = f.read().replace("@ZORBATON_PROGRAM@", os.path.join(_pkg_config("--variable=prefix"), "bin", "zorbaton"))
    path = os.path.join(folder, "_program.py")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def _metadata(version):
    with open(os.path.join(HERE, "pyproject.toml"), "rb") as f:
        project = tomllib.load(f)["project"]
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nLicense: %s\nRequires-Python: %s\n" %
            (project["name"], version, project["description"], project["license"]["text"],
             project["requires-python"]))


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return "%s,sha256=%s,%d\n" % (path, digest, len(data))


def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _pkg_config("--modversion")
    wheel_name = "zorbaton-%s-%s.whl" % (version, _tag())
    info = "zorbaton-%s.dist-info" % version
    with tempfile.TemporaryDirectory() as folder:
        files = [("zorbaton/" + name, os.path.join(HERE, "zorbaton", name)) for name in PACKAGE]
        extension = _compile(folder)
        files.append(("zorbaton/" + extension, os.path.join(folder, extension)))
        files.append(("zorbaton/_program.py", _program(folder)))
        record = ""
        with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
            def add(path, data):
                nonlocal record
                wheel.writestr(path, data)
                record += _record_line(path, data)

            for path, source in files:
                with open(source, "rb") as f:
                    add(path, f.read())
            add(info + "/METADATA", _metadata(version).encode("utf-8"))
            add(info + "/WHEEL", ("Wheel-Version: 1.0\nGenerator: zorbaton\nRoot-Is-Purelib: false\nTag: %s\n" %
                                  _tag()).encode("ascii"))
            wheel.writestr(info + "/RECORD", record + info + "/RECORD,,\n")
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    raise NotImplementedError("zorbaton: the module is built from the project's source tree")
