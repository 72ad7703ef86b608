"""The figure of a fit with matplotlib: data with error bars and the fit above, residuals (or the
species fractions of the model-curve file) below, sharing the x axis."""

import numpy as np


def _log_axis(x):
    positive = x[x > 0]
    return positive.size == x.size and positive.size > 1 and positive.max() / positive.min() > 10


def plot_fit(result, fractions=False, experiments=None):
    import matplotlib.pyplot as plt

    chosen = [d for d in result.data if experiments is None or d.experiment in experiments]
    if not chosen:
        raise ValueError(f"no experiment among {experiments!r}")
    curves = result.curves or []
    if fractions and not curves:
        raise ValueError("species fractions need the model-curve file t.crv, which this run did not write")
    figure, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(6.4, 6.0),
                                         gridspec_kw={"height_ratios": [3, 1.4]}, layout="constrained")
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for k, d in enumerate(chosen):
        colour = colours[k % len(colours)]
        top.errorbar(d.x, d.y, yerr=d.sd, fmt="o", ms=4, capsize=2, color=colour, label=d.data_file)
        curve = curves[d.experiment - 1] if d.experiment - 1 < len(curves) else None
        if curve is not None and curve["values"].ndim == 2 and curve["values"].shape[1] >= 2:
            top.plot(curve["values"][:, 0], curve["values"][:, 1], "-", color=colour)
        else:
            order = np.argsort(d.x)
            top.plot(d.x[order], d.fit[order], "-", color=colour)
        if fractions and curve is not None:
            values = curve["values"]
            names = curve["columns"][2:]
            for j in range(2, values.shape[1]):
                label = names[j - 2] if j - 2 < len(names) else f"column {j + 1}"
                bottom.plot(values[:, 0], values[:, j], label=f"{d.data_file}: {label}")
        else:
            bottom.plot(d.x, d.residual, "o", ms=3, color=colour)
    if not fractions:
        bottom.axhline(0.0, color="0.5", lw=0.8)
        bottom.set_ylabel("residual")
    else:
        bottom.set_ylabel("fraction")
        bottom.legend(fontsize="small")
    if all(_log_axis(d.x) for d in chosen):
        top.set_xscale("log")
    top.set_ylabel("signal")
    top.legend(fontsize="small")
    top.set_title(f"chi-square {result.chisquare:.6g}, {result.degrees_of_freedom} degrees of freedom",
                  fontsize="medium")
    bottom.set_xlabel("x")
    return figure
