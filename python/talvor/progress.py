"""Progress of a run, handed to the caller's function or drawn as a tqdm bar."""


class _Bar:
    """A tqdm bar over the fit's iterations or a scan's grid values; printed lines without tqdm."""

    def __init__(self, label):
        try:
            # The notebook's widget bar needs ipywidgets; the text bar works everywhere else.
            import ipywidgets  # noqa: F401
            from tqdm.auto import tqdm
        except ImportError:
            try:
                from tqdm import tqdm
            except ImportError:
                tqdm = None
        self._bar = tqdm(desc=label, unit="step") if tqdm is not None else None
        self._label = label
        self._parameter = 0

    def __call__(self, report):
        scanning = report["scan_parameter"] > 0
        if self._bar is None:
            if scanning:
                print(f"{self._label}: parameter {report['scan_parameter']}, value {report['scan_point']}"
                      f" of {report['scan_points']}", flush=True)
            else:
                print(f"{self._label}: iteration {report['iteration']}, chi-square {report['chisquare']:.6g}",
                      flush=True)
            return
        if scanning:
            if report["scan_parameter"] != self._parameter:
                self._parameter = report["scan_parameter"]
                self._bar.reset(total=report["scan_points"])
                self._bar.set_description(f"{self._label} parameter {self._parameter}")
                self._bar.set_postfix()
            self._bar.n = report["scan_point"]
        else:
            self._bar.n = report["iteration"]
            self._bar.set_postfix(chisquare=f"{report['chisquare']:.6g}")
        self._bar.refresh()

    def close(self, finished):
        if self._bar is not None:
            # The last report comes before the last grid value's refit.
            if finished and self._bar.total is not None:
                self._bar.n = self._bar.total
                self._bar.refresh()
            self._bar.close()


class Progress:
    """What `progress=` asks for: None or False nothing, True a bar, or a function called with a
    dict (iteration, chisquare, scan_parameter, scan_point, scan_points) at every change."""

    def __init__(self, progress, label):
        if not (progress is None or isinstance(progress, bool) or callable(progress)):
            raise ValueError("progress must be None, True or a function of one argument")
        self._progress, self._label, self._bar = progress, label, None

    def __enter__(self):
        if self._progress is True:
            self._bar = _Bar(self._label)
            return self._bar
        return self._progress if callable(self._progress) else None

    def __exit__(self, exc_type, exc, trace):
        if self._bar is not None:
            self._bar.close(finished=exc_type is None)
        return False
