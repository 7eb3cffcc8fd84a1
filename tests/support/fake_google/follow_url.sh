#!/bin/sh
# A browser for tests: fetches the page it is given and follows its redirects, as a user's
# browser would after the user agreed.
exec curl --silent --show-error --output /dev/null --location --max-redirs 5 "$1"
