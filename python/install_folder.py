"""Prints where this interpreter looks for modules under an install prefix, relative to it.

Debian's interpreter looks in lib/python3/dist-packages under /usr (its own packages) and in
lib/python3.X/dist-packages under /usr/local; other interpreters in lib/python3.X/site-packages.
"""

import os
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
schemes = sysconfig.get_scheme_names()
if prefix == "/usr" and "deb_system" in schemes:
    scheme, base = "deb_system", prefix
elif prefix == "/usr/local" and "posix_local" in schemes:
    scheme, base = "posix_local", "/usr"  # this scheme adds the local/ itself
else:
    scheme, base = "posix_prefix", prefix
folder = sysconfig.get_path("platlib", scheme, {"base": base, "platbase": base})
print(os.path.relpath(folder, prefix))
