# Who and where the project is, for the desktop metainfo, the manual pages and the Debian
# package. Set them at configure time where the project is published elsewhere.
set(KELVANE_APP_ID io.github.kelvane.Kelvane CACHE STRING
    "Reverse-DNS id of the desktop entry and the metainfo")
set(KELVANE_HOMEPAGE https://github.com/kelvane/kelvane CACHE STRING "The project's homepage")
set(KELVANE_FILES_URL https://raw.githubusercontent.com/kelvane/kelvane/main CACHE STRING
    "Where the repository's files are served, for the metainfo's screenshot")
set(KELVANE_MAINTAINER "The Kelvane developers <kelvane@users.noreply.github.com>" CACHE STRING
    "Maintainer of the Debian package")
