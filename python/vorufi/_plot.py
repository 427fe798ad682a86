"""Spectra drawn on a keV axis, with the X-ray lines of named elements."""

import os

import numpy as np

FORMATS = (".png", ".svg", ".pdf")


def xray_lines(element):
    """The element's X-ray lines as HyperSpy's element database has them:
    (name such as Fe_Ka, energy in keV, weight) in energy order."""
    from hyperspy.misc.elements import elements
    if element not in elements:
        raise ValueError(f"{element!r} is not an element HyperSpy knows")
    lines = elements[element]["Atomic_properties"]["Xray_lines"]
    return sorted(((f"{element}_{name}", line["energy (keV)"], line["weight"])
                   for name, line in lines.items()), key=lambda line: line[1])


def draw(signals, output, elements=(), log=False):
    """Draws spectra (HyperSpy signals with one energy axis) overlaid into
    `output` (.png, .svg or .pdf), with a legend for several and a marker at
    each X-ray line of `elements` within the axis; written with Agg."""
    extension = os.path.splitext(output)[1].lower()
    if extension not in FORMATS:
        raise ValueError(f"{output}: give a .png, .svg or .pdf name")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    figure = Figure(figsize=(8, 4.5))
    FigureCanvasAgg(figure)
    axes = figure.add_subplot()
    low, high = np.inf, -np.inf
    for signal in signals:
        axis = signal.axes_manager.signal_axes[0]
        energy = axis.axis
        low, high = min(low, energy[0]), max(high, energy[-1])
        axes.plot(energy, np.asarray(signal.data), linewidth=0.8,
                  label=signal.metadata.General.title or "(no label)")
    axis = signals[0].axes_manager.signal_axes[0]
    axes.set_xlabel(f"{axis.name} ({axis.units})")
    axes.set_ylabel("Counts")
    axes.set_xlim(low, high)
    if log:
        axes.set_yscale("log", nonpositive="clip")
    labels = [s.metadata.General.title or "(no label)" for s in signals]
    axes.set_title(labels[0] if len(signals) == 1 else ", ".join(labels)[:80])
    for element in elements:
        for name, energy, weight in xray_lines(element):
            if low <= energy <= high:
                axes.axvline(energy, color="0.4", linestyle="--", linewidth=0.6,
                             alpha=0.4 + 0.6 * weight)
                axes.annotate(name, (energy, 1.0), xycoords=("data", "axes fraction"),
                              rotation=90, va="top", ha="right", fontsize=7)
    if len(signals) > 1:
        axes.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(output)


def plot_spectrum(spectrum, ev_per_channel, offset_ev, **kwargs):
    """A vorufi.Spectrum plotted as HyperSpy plots its signals."""
    signal = spectrum.to_hyperspy(ev_per_channel=ev_per_channel, offset_ev=offset_ev)
    signal.plot(**kwargs)
    return signal
