#!/usr/bin/env python3
"""The workbench's round trip in the browser for the bundled example: a value of the results grid
changed, the analysis asked for, and its tables and plots laid out on the page, timed in the page
(performance.now) over many changes; prints p50 and p99 in milliseconds. The page waits 120 ms
after the last keystroke before it asks; that pause is not counted.

    bench/workbench_roundtrip.py PATH/TO/oa [CHANGES]

Needs chromium, chromium-driver and python3-selenium (Debian's packages).
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "host"))
import oa_run  # noqa: E402

oa_run.OA = os.path.abspath(sys.argv[1])
import test_workbench  # noqa: E402  (re-executes under Debian's python3 when selenium is elsewhere)


def main():
    changes = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "examples"))
        for f in (oa_run.BONDING, oa_run.BONDING_RESULTS):
            shutil.copy(f, os.path.join(folder, "examples"))
        wb = test_workbench.Workbench(folder)
        driver = test_workbench.start_browser()
        try:
            driver.get(wb.address)
            driver.set_script_timeout(600)
            times = driver.execute_async_script("""
                const done = arguments[arguments.length - 1], changes = arguments[0];
                (async () => {
                  await new Promise((r) => setTimeout(r, 500));
                  document.querySelector('#experiment-files').value = 'examples/bonding.toml';
                  await openExperiment();
                  await makePlan();
                  document.querySelector('#results-files').value = 'examples/bonding-results.csv';
                  await openResults();
                  await new Promise((r) => setTimeout(r, 500));
                  const out = [];
                  for (let i = 0; i < changes; i++) {
                    state.values[0][0] = String(15 + (i % 10) / 10);
                    const t0 = performance.now();
                    await analyse();
                    out.push(performance.now() - t0);
                  }
                  done({times: out, message: document.querySelector('#message').textContent,
                        prediction: document.querySelector('#prediction').textContent});
                })();
            """, changes)
        finally:
            driver.quit()
            wb.stop()
    if times["message"]:
        sys.exit("error: the page says " + times["message"])
    t = sorted(times["times"])
    at = lambda q: t[min(len(t) - 1, int(q * len(t)))]  # noqa: E731
    print("browser round trip for the bundled example over %d changes: p50 %.1f ms, p99 %.1f ms (last prediction %s)"
          % (len(t), at(0.5), at(0.99), times["prediction"]))


if __name__ == "__main__":
    main()
