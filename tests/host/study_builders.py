"""Writing studies for the end-to-end suites: an experiment's [[factors]] tables, a results
sheet of labelled runs, CSV text from rows, and the experiment and its sheet in a folder."""
import json

import oa_run


def factor_tables(factors):
    """[[factors]] tables from (name, column from 0, level labels)."""
    text = ""
    for name, col, labels in factors:
        text += f'[[factors]]\nname = "{name}"\ncolumn = {col + 1}\nlevels = {json.dumps(labels)}\n'
    return text


def labelled_sheet(factors, matrix, values, heads):
    """The results sheet: run, each factor's label in the run (factors as for factor_tables, on
    the level matrix `matrix`), then the run's values (text) under the headings `heads`."""
    out = "run," + ",".join(n for n, _, _ in factors) + "," + ",".join(heads) + "\n"
    for j, (r, y) in enumerate(zip(matrix, values)):
        out += ",".join([str(j + 1)] + [labels[r[col] - 1] for _, col, labels in factors] + list(y)) + "\n"
    return out


def csv_text(header, rows):
    """Comma-separated lines, a line a row (cells as str gives them), the header first."""
    return "\n".join(",".join(str(c) for c in r) for r in [header] + rows) + "\n"


def write_study(folder, experiment, results, names=("exp.toml", "res.csv")):
    """Writes the experiment and its results sheet into folder; returns their paths."""
    return oa_run.write(folder, names[0], experiment), oa_run.write(folder, names[1], results)
