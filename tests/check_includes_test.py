#!/usr/bin/env python3
"""scripts/check-includes.py on a small repository made in a temporary folder: five layers
(base, core, plan, output, commands, each above the one before) and a JSON rule, kept, then
each way of crossing them.

  check_includes_test.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "check-includes.py")

ARCHITECTURE = """# Architecture

## Layers

| layer | files | target | may include |
|---|---|---|---|
| `base` | `host/input_error.*` | `oa_base` | |
| `core` | `host/core/`, `host/results.h` | `oa_core` | base |
| `plan` | `host/plan/` | `oa_plan` | base, core |
| `output` | `host/output/` | `oa_output` | base, core, plan |
| `commands` | `host/commands/` | `oa_cli` | base, core, plan, output |

## Third-party headers

| headers | reached only by |
|---|---|
| `nlohmann/` | output |
"""

CMAKE = """add_library(oa_base STATIC input_error.cpp)
add_library(oa_core STATIC core/read.cpp)
target_link_libraries(oa_core PUBLIC oa_base)
add_library(oa_plan STATIC plan/study.cpp)
target_link_libraries(oa_plan PUBLIC oa_core PRIVATE fmt::fmt)
add_library(oa_output STATIC output/json.cpp)
target_link_libraries(oa_output PUBLIC oa_plan PRIVATE nlohmann_json::nlohmann_json)
add_library(oa_cli STATIC commands/analyse.cpp)
target_link_libraries(oa_cli PUBLIC oa_output)
"""

# A repository that keeps to its layers: every edge it has is one the table allows.
KEPT = {
    "ARCHITECTURE.md": ARCHITECTURE,
    "host/CMakeLists.txt": CMAKE,
    "host/input_error.h": "#pragma once\n#include <string>\n",
    "host/input_error.cpp": '#include "input_error.h"\n',
    "host/results.h": '#pragma once\n#include "input_error.h"\n',
    "host/core/read.h": '#pragma once\n#include "results.h"\n',
    "host/core/read.cpp": '#include "core/read.h"\n#include "input_error.h"\n',
    "host/plan/study.h": '#pragma once\n#include "core/read.h"\n',
    "host/plan/study.cpp": '#include "plan/study.h"\n',
    "host/output/json_parts.h": "#pragma once\n#include <nlohmann/json_fwd.hpp>\n",
    "host/output/json.h": '#pragma once\n#include <string>\n#include "plan/study.h"\n',
    "host/output/json.cpp": '#include "output/json.h"\n#include "output/json_parts.h"\n',
    "host/commands/analyse.cpp": '#include "output/json.h"\n#include "plan/study.h"\n',
}

# Each crossing: the files it changes, and what the one line of the complaint says.
CROSSINGS = [
    ("a reader includes the plan's header",
     {"host/core/read.cpp": '#include "core/read.h"\n#include "plan/study.h"\n'},
     'host/core/read.cpp:2: "plan/study.h" (plan): core may include only base, core'),
    ("the lowest layer includes a reader",
     {"host/input_error.cpp": '#include "input_error.h"\n#include "results.h"\n'},
     'host/input_error.cpp:2: "results.h" (core): base may include only base'),
    ("a command includes the JSON writers' own header",
     {"host/commands/analyse.cpp": '#include "output/json_parts.h"\n'},
     "host/commands/analyse.cpp: reaches <nlohmann/json_fwd.hpp> through host/commands/analyse.cpp:1 -> "
     "host/output/json_parts.h:2; only output may"),
    ("the text header of the JSON writer includes nlohmann's header, which reaches the command",
     {"host/output/json.h": '#pragma once\n#include <string>\n#include "output/json_parts.h"\n'},
     "host/commands/analyse.cpp: reaches <nlohmann/json_fwd.hpp> through host/commands/analyse.cpp:1 -> "
     "host/output/json.h:3 -> host/output/json_parts.h:2"),
    ("the plan includes a command's file",
     {"host/plan/study.h": '#pragma once\n#include "core/read.h"\n#include "commands/analyse.cpp"\n'},
     'host/plan/study.h:3: "commands/analyse.cpp" (commands): plan may include only base, core, plan'),
    ("a file in no layer",
     {"host/stray.cpp": '#include "input_error.h"\n'},
     "host/stray.cpp: in no layer of ARCHITECTURE.md's Layers table"),
    ("a header that is not there",
     {"host/plan/study.cpp": '#include "plan/study.h"\n#include "plan/gone.h"\n'},
     'host/plan/study.cpp:2: "plan/gone.h" is not in host/, include/ or platform/'),
    ("a target linked past its layer",
     {"host/CMakeLists.txt": CMAKE.replace("target_link_libraries(oa_core PUBLIC oa_base)",
                                           "target_link_libraries(oa_core PUBLIC oa_base oa_plan)")},
     "host/CMakeLists.txt: oa_core links oa_plan: core may use only base, core"),
    ("a layer without its target",
     {"host/CMakeLists.txt": CMAKE.replace("add_library(oa_plan STATIC plan/study.cpp)\n", "")},
     "host/CMakeLists.txt: no target oa_plan for the layer plan"),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    def test_a_repository_that_keeps_to_its_layers_passes(self):
        status, out = run_check(KEPT)
        self.assertEqual(status, 0, out)
        self.assertIn("keep to the 5 layers", out)

    def test_each_crossing_fails_with_its_line(self):
        for name, changes, complaint in CROSSINGS:
            with self.subTest(name):
                status, out = run_check({**KEPT, **changes})
                self.assertEqual(status, 1, out)
                self.assertIn(complaint, out)
                self.assertIn("check-includes: 1 crossing(s) of the layers", out)


if __name__ == "__main__":
    unittest.main()
